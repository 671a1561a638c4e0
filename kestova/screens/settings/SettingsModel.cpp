/*
 * SettingsModel turns the settings screen's user intents into store writes and account-service
 * calls. It keeps the screen-only state that the view reads back after each changed signal: the
 * revealed key, the password fields, the custom auto-lock parts and the photo in flight. Profile,
 * fingerprint, auto-lock and photo edits all go through DataStore::writeSettings, and the store's
 * settingsChanged is relayed as both settingsChanged and changed. appear is meant to run each time
 * the screen shows. A photo moves from pickPhoto's file request to a worker decode in loadPhoto,
 * or from the camera sheet, then to the crop sheet through cropRequested, and usePhoto stores the
 * cropped PNG.
 */
#include "kestova/screens/settings/SettingsModel.h"

#include "kestova/app/AvatarView.h"
#include "kestova/language_model/LanguageModelBackend.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/metrics/MoneyInput.h"
#include "kestova/model/AutoLock.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/settings/ProfilePhoto.h"
#include "kestova/services/AuthError.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/store/DataStore.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace kestova {

SettingsModel::SettingsModel(DataStore &store, AuthService &auth, ScreenContext &context, Checks checks,
                             QObject *parent)
    : QObject(parent), m_store(store), m_auth(auth), m_context(context), m_checks(std::move(checks))
{
    // An empty clipboard seam falls back to the system clipboard, which takes ownership of the
    // QMimeData it is given.
    if (!m_checks.putOnClipboard)
        m_checks.putOnClipboard = [](QMimeData *data) { QGuiApplication::clipboard()->setMimeData(data); };
    connect(&m_store, &DataStore::settingsChanged, this, [this] {
        emit settingsChanged();
        emit changed();
    });
    // The sync and network signals raise only changed; settingsChanged is kept for the store's own
    // settings signal.
    for (auto signal :
         {&DataStore::networkAvailableChanged, &DataStore::lastSyncDateChanged, &DataStore::syncFolderChanged,
          &DataStore::syncEnabledChanged, &DataStore::syncFolderNoticeChanged})
        connect(&m_store, signal, this, &SettingsModel::changed);
    if (!m_checks.modelIdentity)
        m_checks.modelIdentity = [] { return NelkaLearning::modelIdentity(); };
    // The backend is picked once here, and its availability changes re-emit changed for as long as
    // the model lives.
    m_languageModel = m_checks.languageModel ? m_checks.languageModel() : &LanguageModelBackend::shared();
    connect(m_languageModel, &LanguageModelBackend::availabilityChanged, this, &SettingsModel::changed);
}

SettingsModel::~SettingsModel()
{
    // Overwrites the revealed key's characters with zeros before the string is released.
    m_revealedKey.fill(QChar(u'\0'));
}

const AppSettings &SettingsModel::settings() const
{
    return m_store.data().settings;
}

QCoro::Task<> SettingsModel::appear()
{
    // readCustom yields nothing for a preset, so the last custom parts stay as they were (2
    // minutes and 0 seconds at first).
    if (const std::optional<AutoLock::CustomParts> parts = AutoLock::readCustom(settings().autoLock)) {
        m_customLockMinutes = parts->minutes;
        m_customLockSeconds = parts->seconds;
    }
    emit changed();
    // The guard ends the coroutine if the model was destroyed while the biometric refresh was
    // awaited, since reading members after that would touch a dead object.
    QPointer<SettingsModel> self(this);
    co_await m_auth.refreshBiometrics();
    if (!self)
        co_return;
    m_biometricAvailable = m_auth.biometricAvailable();
    m_biometricLabel = m_auth.biometricLabel();
    emit changed();
}

// ---------------------------------------------------------------------------
// Profile

void SettingsModel::setName(const QString &text)
{
    // Writing only on a real change avoids a store write for each identical edit.
    if (text != settings().name)
        m_store.writeSettings([&](AppSettings &s) { s.name = text; });
}

void SettingsModel::setCompany(const QString &text)
{
    if (text != settings().company)
        m_store.writeSettings([&](AppSettings &s) { s.company = text; });
}

void SettingsModel::setEmail(const QString &text)
{
    if (text != settings().email)
        m_store.writeSettings([&](AppSettings &s) { s.email = text; });
}

void SettingsModel::setPhone(const QString &text)
{
    if (text != settings().phone)
        m_store.writeSettings([&](AppSettings &s) { s.phone = text; });
}

void SettingsModel::setAddress(const QString &text)
{
    if (text != settings().address)
        m_store.writeSettings([&](AppSettings &s) { s.address = text; });
}

void SettingsModel::setStartBalanceText(const QString &text)
{
    // Text that does not parse leaves the stored balance untouched rather than zeroing it.
    const std::optional<double> value = parseMoneyInput(text, QLocale());
    if (value && *value != settings().startBalance)
        m_store.writeSettings([&](AppSettings &s) { s.startBalance = *value; });
}

QString SettingsModel::startBalanceText() const
{
    QLocale locale;
    // Grouping is left out and the shortest round-trip digits are used, so 1234.5 shows as
    // "1234.5" rather than "1,234.50".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(settings().startBalance, 'f', QLocale::FloatingPointShortest);
}

QString SettingsModel::initials() const
{
    return AvatarView::initials(settings().name);
}

// ---------------------------------------------------------------------------
// Recovery key

void SettingsModel::toggleRecoveryKey()
{
    // Zeroing and then clearing on both reveal and hide means each reveal reads the keyring afresh
    // and no old characters linger.
    m_showRecoveryKey = !m_showRecoveryKey;
    m_revealedKey.fill(QChar(u'\0'));
    m_revealedKey.clear();
    // Read only while shown: a hidden key never leaves the keyring.
    if (m_showRecoveryKey) {
        // With no stored key, m_revealedKey stays empty, so recoveryKeyText shows keyNotAvailable
        // and copyOffered is false.
        if (std::optional<QByteArray> key = m_auth.storedRecoveryKey()) {
            m_revealedKey = LocalAuthService::formatRecoveryKey(*key);
            // The raw key bytes are wiped once they have been formatted.
            key->fill('\0');
        }
    }
    emit changed();
}

QString SettingsModel::recoveryKeyText() const
{
    // The mask is always hiddenKeyLength bullets, whatever the key's real length.
    if (!m_showRecoveryKey)
        return QString(hiddenKeyLength, QChar(0x2022));
    return m_revealedKey.isEmpty() ? keyNotAvailable : m_revealedKey;
}

QString SettingsModel::revealToolTip() const
{
    return m_showRecoveryKey ? QStringLiteral("Hide recovery key") : QStringLiteral("Reveal recovery key");
}

void SettingsModel::copyRecoveryKey()
{
    if (!copyOffered())
        return;
    auto *data = new QMimeData;
    data->setText(m_revealedKey);
    // The hint format is carried next to the plain text, and the clipboard seam takes ownership of
    // data.
    data->setData(secretHintFormat, QByteArrayLiteral("secret"));
    m_checks.putOnClipboard(data);
}

// ---------------------------------------------------------------------------
// Password

int SettingsModel::visibleLength(const QString &text)
{
    // Counts grapheme boundaries after position 0. "ab" gives boundaries 1 and 2, so the count is
    // 2. An "e" followed by a combining accent is two QChars but counts as 1, and an empty string
    // counts as 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void SettingsModel::setOldPassword(const QString &text)
{
    m_oldPassword = text;
    emit changed();
}

void SettingsModel::setNewPassword(const QString &text)
{
    m_newPassword = text;
    emit changed();
}

void SettingsModel::setConfirmPassword(const QString &text)
{
    m_confirmPassword = text;
    emit changed();
}

bool SettingsModel::updatePasswordEnabled() const
{
    // Matching confirmation is not required here, so the button can be enabled with a mismatch and
    // updatePassword then reports passwordsDiffer.
    return !m_oldPassword.isEmpty() && visibleLength(m_newPassword) >= minimumPasswordLength;
}

void SettingsModel::updatePassword()
{
    // Both outcomes are cleared first, so a retry never shows a stale message next to a new one.
    m_passwordChangeError.reset();
    m_passwordChangeSuccess = false;
    if (visibleLength(m_newPassword) < minimumPasswordLength) {
        m_passwordChangeError = passwordTooShort;
    } else if (m_newPassword != m_confirmPassword) {
        // A typo here would lock the user out at the next sign-in.
        m_passwordChangeError = passwordsDiffer;
    } else {
        try {
            m_auth.changePassword(m_oldPassword, m_newPassword);
            // The fields are cleared only after a successful change; on failure they stay so the
            // user can correct them.
            m_oldPassword.clear();
            m_newPassword.clear();
            m_confirmPassword.clear();
            m_passwordChangeSuccess = true;
        } catch (const AuthError &error) {
            const QString text = error.localizedDescription();
            // An AuthError with an empty description falls back to the generic failure text.
            m_passwordChangeError = text.isEmpty() ? passwordChangeFailed : text;
        } catch (const std::exception &) {
            m_passwordChangeError = passwordChangeFailed;
        }
    }
    emit changed();
}

// ---------------------------------------------------------------------------
// Fingerprint

bool SettingsModel::biometricSwitchOn() const
{
    // A stored "on" with no usable reader shows as off, while the stored preference itself is
    // kept.
    return settings().biometric && m_biometricAvailable;
}

void SettingsModel::toggleBiometric()
{
    if (!m_biometricAvailable)
        return;
    // Flips the stored value and has no effect when no reader is available.
    const bool next = !settings().biometric;
    m_store.writeSettings([&](AppSettings &s) { s.biometric = next; });
}

void SettingsModel::setShowBiometricHelp(bool shown)
{
    m_showBiometricHelp = shown;
    emit changed();
}

QString SettingsModel::biometricHelpTitle() const
{
    return QStringLiteral("How to enable ") + m_biometricLabel;
}

QList<SettingsModel::HelpStep> SettingsModel::biometricHelpSteps() const
{
    return {
        {QStringLiteral("Open **Settings**"),
         QStringLiteral("Open your desktop's **Settings** from the system menu.")},
        {QStringLiteral("Go to **Users \u203A Fingerprint Login**"),
         QStringLiteral(
             "Choose **Users**, then **Fingerprint Login** (or run **fprintd-enroll** in a terminal).")},
        {QStringLiteral("Add a fingerprint"),
         QStringLiteral(
             "Click **Add Fingerprint**, then rest your finger on the reader repeatedly until it is "
             "recorded. You may need your login password to confirm.")},
        {QStringLiteral("Return here and enable"),
         QStringLiteral("Come back to Kestova Settings and flip the **") + m_biometricLabel +
             QStringLiteral("** toggle on.")},
    };
}

QString SettingsModel::biometricHelpFootnote()
{
    return QStringLiteral("Fingerprint unlock needs a fingerprint reader that fprintd supports (built in or "
                          "USB), with at least one finger enrolled.");
}

// ---------------------------------------------------------------------------
// Auto-lock

QString SettingsModel::autoLockLabel() const
{
    return AutoLock::label(settings().autoLock);
}

bool SettingsModel::isCustomAutoLock() const
{
    return AutoLock::isCustom(settings().autoLock);
}

QStringList SettingsModel::autoLockItems()
{
    return AutoLock::presets() + QStringList{AutoLock::customLabel};
}

void SettingsModel::chooseAutoLock(const QString &item)
{
    // "Custom" is turned into a value from the remembered parts, such as 2 minutes and 0 seconds
    // by default; any other item is stored as it stands.
    const QString value = item == AutoLock::customLabel
                              ? AutoLock::customValue(m_customLockMinutes, m_customLockSeconds)
                              : item;
    m_store.writeSettings([&](AppSettings &s) { s.autoLock = value; });
}

void SettingsModel::setCustomLockMinutes(qint64 minutes)
{
    m_customLockMinutes = minutes;
    // Each part is written at once, combined with the other part currently held.
    m_store.writeSettings(
        [&](AppSettings &s) { s.autoLock = AutoLock::customValue(minutes, m_customLockSeconds); });
}

void SettingsModel::setCustomLockSeconds(qint64 seconds)
{
    m_customLockSeconds = seconds;
    m_store.writeSettings(
        [&](AppSettings &s) { s.autoLock = AutoLock::customValue(m_customLockMinutes, seconds); });
}

// ---------------------------------------------------------------------------
// Reset and delete

QCoro::Task<bool> SettingsModel::confirmReset()
{
    const bool done = co_await m_store.resetData();
    co_return done;
}

bool SettingsModel::confirmDelete()
{
    // deleteAccount returns an error only on failure, so no value means the workspace is gone.
    return !m_store.deleteAccount().has_value();
}

// ---------------------------------------------------------------------------
// Profile photo

QStringList SettingsModel::photoOptions() const
{
    QStringList options{takePhoto, fromPictures, browseFiles};
    // "Remove Photo" is offered only while an avatar is stored.
    if (settings().avatarData)
        options.append(removePhoto);
    return options;
}

void SettingsModel::choosePhotoOption(const QString &option)
{
    if (option == takePhoto) {
        // Raising the counter makes any decode already in flight in loadPhoto find a newer load
        // and drop its result.
        ++m_photoLoad; // a file still decoding no longer wins
        emit cameraRequested();
    } else if (option == fromPictures) {
        pickPhoto(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    } else if (option == browseFiles) {
        pickPhoto(QDir::homePath());
    } else if (option == removePhoto) {
        m_store.writeSettings([](AppSettings &s) { s.avatarData.reset(); });
    }
}

void SettingsModel::pickPhoto(const QString &startFolder)
{
    ScreenContext::FileRequest request;
    request.title = photoPanelMessage;
    request.filters = {
        QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.gif *.bmp *.tif *.tiff *.webp)"),
        QStringLiteral("All files (*)")};
    request.suggestedPath = startFolder;
    QPointer<SettingsModel> self(this);
    // The callback can run after the model is gone, and it gets no path when the panel returns
    // none; either case does nothing.
    m_context.chooseFile(nullptr, request, [self](const std::optional<QString> &path) {
        if (self && path)
            self->loadPhoto(*path);
    });
}

QCoro::Task<> SettingsModel::loadPhoto(QString path)
{
    // Each load takes the next number and continues after decoding only if the number is still the
    // latest. For example, picking A (load 1) and then B (load 2) means A is dropped if it
    // finishes last, because 1 != 2.
    const quint64 load = ++m_photoLoad;
    QPointer<SettingsModel> self(this);
    // Started outside the co_await: GCC 12 destroys temporaries of an
    // awaited expression twice.
    QFuture<ProfilePhoto::Decoded> decoding =
        QtConcurrent::run([path] { return ProfilePhoto::decode(path); });
    const ProfilePhoto::Decoded decoded = co_await decoding;
    if (!self || load != self->m_photoLoad)
        co_return;
    // A null image means the decode failed, and the decoder's error text is shown as a failure
    // toast.
    if (decoded.image.isNull()) {
        m_store.showToast(decoded.error, DataStore::ToastKind::failure);
        co_return;
    }
    m_photoToCrop = decoded.image;
    emit cropRequested();
}

void SettingsModel::photoCaptured(const QImage &photo)
{
    if (photo.isNull())
        return;
    // The fitted photo is only held here; the crop sheet opens after cameraClosed, once the camera
    // sheet has gone.
    m_pendingCameraPhoto = ProfilePhoto::fitForCropping(photo);
}

void SettingsModel::cameraClosed()
{
    if (m_pendingCameraPhoto.isNull())
        return;
    // The exchange empties the pending photo, so a second cameraClosed does nothing.
    m_photoToCrop = std::exchange(m_pendingCameraPhoto, QImage());
    emit cropRequested();
}

void SettingsModel::usePhoto(const QByteArray &png)
{
    // Dropping the crop image first leaves no crop pending once the PNG is stored.
    m_photoToCrop = QImage();
    m_store.writeSettings([&](AppSettings &s) { s.avatarData = png; });
}

} // namespace kestova
