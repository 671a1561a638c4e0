/*
 * Maps dotted symbol names to icon-theme names and turns them into QIcons and tinted pixmaps. icon
 * first makes sure the theme search paths and a theme name are set, once per process. pixmap
 * paints the theme icon and recolours it with the tint, and tinted bundles 1× and 2× pixmaps into
 * one QIcon. The one symbol with an empty theme name is drawn in code. icon hands it to tinted,
 * and pixmap draws it before it would call icon, which keeps the two from calling each other
 * forever.
 */
#include "kestova/ui/theme/IconRegistry.h"

#include <QHash>
#include <QPainter>
#include <QStandardPaths>

namespace kestova {

namespace {

const QHash<QString, QString> &symbolTable()
{
    // Several symbols share a theme name, for example view-refresh and document-preview. The empty
    // value marks the symbol pixmap draws itself.
    static const QHash<QString, QString> table{
        {QStringLiteral("checkmark"), QStringLiteral("checkmark")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("dialog-ok")},
        {QStringLiteral("checkmark.circle.fill"), QString()},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("checkbox")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("dialog-cancel")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("code-block")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.down"), QStringLiteral("arrow-down")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow-right")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.triangle.merge"), QStringLiteral("merge")},
        {QStringLiteral("arrow.up.to.line"), QStringLiteral("go-top")},
        {QStringLiteral("arrow.down.to.line"), QStringLiteral("go-bottom")},
        {QStringLiteral("arrow.down.doc"), QStringLiteral("document-import")},
        {QStringLiteral("arrow.up.doc"), QStringLiteral("document-export")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("download")},
        {QStringLiteral("arrow.up.right.circle"), QStringLiteral("go-up")},
        {QStringLiteral("arrow.down.left.circle"), QStringLiteral("go-down")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save")},
        {QStringLiteral("printer"), QStringLiteral("document-print")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-share")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("calendar"), QStringLiteral("view-calendar")},
        {QStringLiteral("camera"), QStringLiteral("camera-photo")},
        {QStringLiteral("camera.fill"), QStringLiteral("camera-photo")},
        {QStringLiteral("photo.fill"), QStringLiteral("image-x-generic")},
        {QStringLiteral("photo.badge.arrow.down"), QStringLiteral("document-import")},
        {QStringLiteral("doc"), QStringLiteral("document-new")},
        {QStringLiteral("doc.fill"), QStringLiteral("document-new")},
        {QStringLiteral("doc.richtext"), QStringLiteral("document-preview")},
        {QStringLiteral("doc.richtext.fill"), QStringLiteral("document-preview")},
        {QStringLiteral("doc.text.image"), QStringLiteral("document-preview")},
        {QStringLiteral("doc.text.viewfinder"), QStringLiteral("document-scan")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("document-preview")},
        {QStringLiteral("doc.questionmark"), QStringLiteral("help-contextual")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral("edit-copy")},
        {QStringLiteral("lock.fill"), QStringLiteral("object-locked")},
        {QStringLiteral("touchid"), QStringLiteral("fingerprint")},
        {QStringLiteral("lock.open"), QStringLiteral("object-unlocked")},
        {QStringLiteral("lock.rotation"), QStringLiteral("view-refresh")},
        {QStringLiteral("key.fill"), QStringLiteral("password-copy")},
        {QStringLiteral("shield.fill"), QStringLiteral("security-high")},
        {QStringLiteral("info.circle"), QStringLiteral("help-about")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help-about")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning")},
        {QStringLiteral("clock.badge.exclamationmark"), QStringLiteral("dialog-warning")},
        {QStringLiteral("icloud.slash"), QStringLiteral("network-offline")},
        {QStringLiteral("eye"), QStringLiteral("view-visible")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-hidden")},
        {QStringLiteral("person.fill"), QStringLiteral("user")},
        {QStringLiteral("person.circle.fill"), QStringLiteral("user-identity")},
        {QStringLiteral("person.badge.key"), QStringLiteral("user-identity")},
        {QStringLiteral("person.crop.circle.badge.checkmark"), QStringLiteral("user-identity")},
        {QStringLiteral("person.crop.circle.badge.minus"), QStringLiteral("list-remove-user")},
        {QStringLiteral("person.2.badge.gearshape"), QStringLiteral("group")},
        {QStringLiteral("building.2"), QStringLiteral("go-home")},
        {QStringLiteral("chart.pie"), QStringLiteral("office-chart-pie")},
        {QStringLiteral("chart.bar.doc.horizontal"), QStringLiteral("office-chart-bar")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("view-list-details")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("overflow-menu")},
        {QStringLiteral("wand.and.sparkles"), QStringLiteral("tools-wizard")},
        {QStringLiteral("sparkles"), QStringLiteral("tools-wizard")},
        {QStringLiteral("iphone.radiowaves.left.and.right"), QStringLiteral("smartphone")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("system-log-out")},
        {QStringLiteral("gearshape"), QStringLiteral("configure")},
        {QStringLiteral("envelope"), QStringLiteral("mail-message")},
        {QStringLiteral("phone"), QStringLiteral("call-start")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("location"), QStringLiteral("mark-location")},
        {QStringLiteral("tag"), QStringLiteral("tag")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit")},
    };
    // Built on first use and shared by knows and icon for the rest of the program.
    return table;
}

void ensureTheme()
{
    // The lambda runs once, on the first call; later calls only read done.
    static const bool done = [] {
        // Platforms without a desktop theme plugin (offscreen, minimal) search
        // only the resources; add the system's icon folders.
        QStringList paths = QIcon::themeSearchPaths();
        // Existing paths stay first and so keep priority. Each data folder, plus /usr/local/share
        // and /usr/share, adds its icons subfolder, and duplicates are skipped.
        QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        dataDirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
        for (const QString &dir : std::as_const(dataDirs)) {
            const QString icons = dir + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        // Keeps any theme the platform already chose; only an empty name or bare hicolor is
        // replaced by breeze.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("breeze"));
        return true;
    }();
    // done exists only to make the lambda run; this silences the unused-variable warning.
    Q_UNUSED(done);
}

} // namespace

bool IconRegistry::knows(const QString &symbol)
{
    // Checks only the table. It is true even when the installed theme lacks the icon, and true for
    // the drawn check circle; it does not set up the theme.
    return symbolTable().contains(symbol);
}

QIcon IconRegistry::icon(const QString &symbol)
{
    ensureTheme();
    const auto it = symbolTable().constFind(symbol);
    // Unknown symbols give a null QIcon, which pixmap turns into a fully transparent image.
    if (it == symbolTable().cend())
        return {};
    // Returns the drawn circle in black at tinted's default size. This only terminates because
    // pixmap handles this symbol before it would call icon.
    if (it->isEmpty())
        return tinted(symbol, Qt::black);
    // The result can still be null when the theme has no icon of that name.
    return QIcon::fromTheme(*it);
}

namespace {

// The theme has no filled check circle whose check is cut out, so it is drawn.
void drawCheckCircleFill(QPainter &painter, const QSize &pixels, const QColor &tint)
{
    // The box is inset by half a pixel so the antialiased edge stays inside the image.
    const QRectF box(0.5, 0.5, pixels.width() - 1.0, pixels.height() - 1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(box);
    // From here the pen erases instead of painting, so the check becomes a transparent cut through
    // the filled circle.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // The stroke is 12% of the box width, at least 1.5 pixels. A 16-pixel icon at ratio 2 has a
    // 31-pixel box and a 3.72-pixel stroke.
    QPen pen(Qt::black, qMax(1.5, box.width() * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal w = box.width();
    // All offsets scale by width alone, which fits because pixmap always passes a square size.
    const QPointF points[] = {box.topLeft() + QPointF(w * 0.28, w * 0.52),
                              box.topLeft() + QPointF(w * 0.44, w * 0.67),
                              box.topLeft() + QPointF(w * 0.72, w * 0.36)};
    painter.drawPolyline(points, 3);
}

} // namespace

QPixmap IconRegistry::pixmap(const QString &symbol, const QColor &tint, int size, qreal devicePixelRatio)
{
    // Size in device pixels: 16 at ratio 1.5 gives 24×24. setDevicePixelRatio later brings the
    // pixmap's logical size back to 16.
    const QSize pixels(qRound(size * devicePixelRatio), qRound(size * devicePixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent so any area the icon leaves uncovered stays clear.
    image.fill(Qt::transparent);
    if (symbol == QLatin1String("checkmark.circle.fill")) {
        QPainter painter(&image);
        drawCheckCircleFill(painter, pixels, tint);
        QPixmap drawn = QPixmap::fromImage(image);
        drawn.setDevicePixelRatio(devicePixelRatio);
        return drawn;
    }
    const QIcon source = icon(symbol);
    if (!source.isNull()) {
        QPainter painter(&image);
        source.paint(&painter, QRect(QPoint(0, 0), pixels));
        // Keep the icon's shape, take the colour from the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    // The painter's block has ended, so painting is finished before the image is converted.
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon IconRegistry::tinted(const QString &symbol, const QColor &tint, int size)
{
    QIcon result;
    // QIcon chooses between the two by the screen's device pixel ratio; at other ratios it scales
    // one of them.
    result.addPixmap(pixmap(symbol, tint, size, 1.0));
    result.addPixmap(pixmap(symbol, tint, size, 2.0));
    return result;
}

} // namespace kestova
