// The "Business Logo" card (logo and brand-name fonts) and the About sheet's
// model identity.
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/settings/SettingsModel.h"
#include "kestova/store/DataStore.h"

#include <QDir>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cstdio>

namespace kestova {

namespace {

// Image data of a drop, in the order a logo takes it.
const QStringList logoDataFormats{QStringLiteral("image/png"),    QStringLiteral("image/jpeg"),
                                  QStringLiteral("image/heic"),   QStringLiteral("image/gif"),
                                  QStringLiteral("image/bmp"),    QStringLiteral("image/tiff"),
                                  QStringLiteral("image/svg+xml")};

// Only local file URLs are kept, and any other URLs in the drop are left out.
QStringList droppedLocalFiles(const QMimeData *mime)
{
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

QImage SettingsModel::logoImage() const
{
    // The stored logo is the PNG produced by LogoImage, so an empty setting gives a null image.
    if (!settings().logoData)
        return {};
    return QImage::fromData(*settings().logoData, "PNG");
}

bool SettingsModel::dropOffersLogo(const QMimeData *mime)
{
    if (!mime)
        return false;
    for (const QString &format : logoDataFormats) {
        if (mime->hasFormat(format))
            return true;
    }
    // Accepts any listed format, any image data, or at least one local file. The files themselves
    // are only looked at in handleLogoDrop's background work.
    return mime->hasImage() || !droppedLocalFiles(mime).isEmpty();
}

bool SettingsModel::handleLogoDrop(const QMimeData *mime)
{
    if (!mime)
        return false;
    // Image data wins over a file, whichever comes first in the drop.
    for (const QString &format : logoDataFormats) {
        if (mime->hasFormat(format)) {
            // The first format in the list order is taken, so PNG data is used before JPEG and so
            // on.
            const QByteArray bytes = mime->data(format);
            loadLogo([bytes] { return LogoImage::fromBytes(bytes); });
            return true;
        }
    }
    if (mime->hasImage()) {
        // Image data handed over as a QImage is passed straight to fromImage.
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        loadLogo([image] { return LogoImage::fromImage(image); });
        return true;
    }
    // Of several files the first picture wins, as image data does; the
    // files are looked at off the interface thread.
    if (const QStringList paths = droppedLocalFiles(mime); !paths.isEmpty()) {
        loadLogo([paths] { return LogoImage::fromFiles(paths); });
        return true;
    }
    return false;
}

void SettingsModel::chooseLogoFile()
{
    ScreenContext::FileRequest request;
    request.title = logoPanelMessage;
    request.filters = {
        QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.gif *.bmp *.tif *.tiff *.svg)"),
        QStringLiteral("All files (*)")};
    request.suggestedPath = QDir::homePath();
    QPointer<SettingsModel> self(this);
    m_context.chooseFile(nullptr, request, [self](const std::optional<QString> &path) {
        // Only a chosen path starts a load, and only while the model still exists.
        if (self && path)
            self->loadLogo([path = *path] { return LogoImage::fromFile(path); });
    });
}

QCoro::Task<> SettingsModel::loadLogo(std::function<LogoImage::Result()> work)
{
    // Each load gets the next number, and m_logoLoading counts loads still running. For example,
    // if load 1 is slow and load 2 is fast, load 2 is written. When load 1 finishes m_logoLoad is
    // 2, so its result is dropped.
    const quint64 load = ++m_logoLoad;
    ++m_logoLoading;
    emit changed();
    QPointer<SettingsModel> self(this);
    // The work runs on the thread pool with only the values it captured.
    QFuture<LogoImage::Result> preparing = QtConcurrent::run(std::move(work));
    const LogoImage::Result result = co_await preparing;
    if (!self)
        co_return;
    // The counter drops for every finished load, stale ones included, so it returns to zero.
    --m_logoLoading;
    emit changed();
    // A slower earlier picture never replaces a later one.
    if (load != m_logoLoad)
        co_return;
    if (!result.png) {
        // The refusal text from LogoImage is shown as is.
        m_store.showToast(result.error, DataStore::ToastKind::failure);
        co_return;
    }
    m_store.writeSettings([&](AppSettings &s) { s.logoData = *result.png; });
}

void SettingsModel::setLogoDisplayHeight(double height)
{
    // An unchanged height causes no settings write.
    if (height != settings().logoDisplayHeight)
        m_store.writeSettings([&](AppSettings &s) { s.logoDisplayHeight = height; });
}

void SettingsModel::setLogoName(const QString &name)
{
    if (name != settings().logoName)
        m_store.writeSettings([&](AppSettings &s) { s.logoName = name; });
}

void SettingsModel::removeLogo()
{
    // A pending load would bring the logo back.
    ++m_logoLoad;
    // Clears the logo and its name, and resets the display height and each font target's family
    // and size to those of a default AppSettings.
    m_store.writeSettings([](AppSettings &s) {
        const AppSettings defaults;
        s.logoData.reset();
        s.logoName.clear();
        s.logoDisplayHeight = defaults.logoDisplayHeight;
        for (LogoFontTarget target : LogoFontTargets::all()) {
            LogoFontTargets::fontField(s, target) = LogoFontTargets::fontName(defaults, target);
            LogoFontTargets::sizeField(s, target) = LogoFontTargets::fontSize(defaults, target);
        }
    });
}

void SettingsModel::setFontTarget(LogoFontTarget target)
{
    // The selected target decides which family and size targetFontName, targetFontSize and
    // setTargetFontSize read and write.
    m_fontTarget = target;
    emit changed();
}

QString SettingsModel::targetFontName() const
{
    return LogoFontTargets::fontName(settings(), m_fontTarget);
}

double SettingsModel::targetFontSize() const
{
    return LogoFontTargets::fontSize(settings(), m_fontTarget);
}

void SettingsModel::setFontFamily(LogoFontTarget target, const QString &family)
{
    m_store.writeSettings([&](AppSettings &s) { LogoFontTargets::fontField(s, target) = family; });
}

void SettingsModel::setTargetFontSize(double size)
{
    if (size != targetFontSize())
        m_store.writeSettings([&](AppSettings &s) { LogoFontTargets::sizeField(s, m_fontTarget) = size; });
}

QString SettingsModel::fontSizeText(double size)
{
    // The C library's conversion, which sends exact halves to the even neighbour.
    char text[32];
    // For example, 12.5 gives "12 pt" and 13.5 gives "14 pt".
    std::snprintf(text, sizeof text, "%.0f pt", size);
    return QString::fromLatin1(text);
}

void SettingsModel::requestAbout()
{
    // The signal goes out first so the sheet can open while the identity loads.
    emit aboutRequested();
    loadModelIdentity();
}

QCoro::Task<> SettingsModel::loadModelIdentity()
{
    QPointer<SettingsModel> self(this);
    // m_checks.modelIdentity runs on the thread pool, and its result replaces m_nelkaIdentity on
    // return.
    QFuture<NelkaModelIdentity> loading = QtConcurrent::run(m_checks.modelIdentity);
    NelkaModelIdentity identity = co_await loading;
    // A result that arrives after the screen went is dropped.
    if (!self)
        co_return;
    m_nelkaIdentity = std::move(identity);
    emit changed();
}

} // namespace kestova
