#pragma once

#include "kestova/learning/NelkaModelIdentity.h"
#include "kestova/model/AppSettings.h"
#include "kestova/screens/settings/LogoFontTarget.h"
#include "kestova/screens/settings/LogoImage.h"
#include "kestova/services/Clock.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QMimeData;

namespace kestova {

class AuthService;
class DataStore;
class LanguageModelBackend;
class ScreenContext;

// The settings screen without its widgets: the profile and photo, the
// recovery key, the password form, fingerprint unlock, auto-lock, and
// resetting or deleting the workspace. Every settings edit goes through the
// store's settings writer. The view draws what this holds and forwards the
// user's intents.
class SettingsModel : public QObject {
    Q_OBJECT
public:
    // Seams beyond the store and the account service.
    struct Checks {
        // Takes ownership of the data; the desktop clipboard by default.
        std::function<void(QMimeData *)> putOnClipboard;
        // The receipt reader's language model; the shared one by default.
        std::function<LanguageModelBackend *()> languageModel;
        // Which learned model reads receipts (slow: runs on a worker).
        std::function<NelkaModelIdentity()> modelIdentity;
    };

    static inline const QString title = QStringLiteral("Settings");
    static inline const QString subtitle =
        QStringLiteral("Manage your account, security, and connected sources.");
    static inline const QString initialBiometricLabel = QStringLiteral("Biometrics");

    // Recovery key row.
    static inline const QString keyNotAvailable = QStringLiteral("Not available");
    static constexpr int hiddenKeyLength = 23;
    // Tells password managers and clipboard histories to keep the copy to themselves.
    static inline const QString secretHintFormat = QStringLiteral("x-kde-passwordManagerHint");

    // Password form.
    static inline const QString passwordTooShort =
        QStringLiteral("New password must be at least 8 characters.");
    static inline const QString passwordsDiffer = QStringLiteral("Passwords don't match.");
    static inline const QString passwordChangeFailed = QStringLiteral("Password change failed.");
    static inline const QString passwordUpdated = QStringLiteral("Password updated successfully.");
    static constexpr int minimumPasswordLength = 8;

    // Reset and delete.
    static inline const QString resetTitle = QStringLiteral("Reset all data?");
    static inline const QString resetMessage = QStringLiteral(
        "This permanently deletes all transactions, invoices, subscriptions, budgets, vendors, and products, "
        "and zeroes your starting balance \u2014 on this device AND in the sync folder, so it clears from "
        "every computer that uses it. This cannot be undone. Your account credentials, settings, and "
        "Nelka's learning are not affected, and you stay logged in.");
    static inline const QString deleteTitle = QStringLiteral("Reset Kestova?");
    static inline const QString deleteMessage = QStringLiteral(
        "This permanently deletes all data AND your login credentials. You will need to create "
        "a new workspace to use the app again. This cannot be undone.");

    // Profile photo.
    static inline const QString photoDialogTitle = QStringLiteral("Profile Photo");
    static inline const QString takePhoto = QStringLiteral("Take Photo");
    static inline const QString cameraTitle = QStringLiteral("Take Profile Photo");
    static inline const QString fromPictures = QStringLiteral("From Pictures");
    static inline const QString browseFiles = QStringLiteral("Browse Files\u2026");
    static inline const QString removePhoto = QStringLiteral("Remove Photo");
    static inline const QString photoPanelMessage = QStringLiteral("Choose your profile photo");

    // One step of the fingerprint setup help; spans between "**" are bold.
    struct HelpStep {
        QString title;
        QString body;
    };

    // Members of `checks` left empty use the desktop.
    SettingsModel(DataStore &store, AuthService &auth, ScreenContext &context, Checks checks = {},
                  QObject *parent = nullptr);
    ~SettingsModel() override;

    DataStore &store() const { return m_store; }
    ScreenContext &context() const { return m_context; }
    const AppSettings &settings() const;

    // Every time the screen comes on display: asks for the fingerprint
    // reader (awaited) and reads a stored custom auto-lock.
    QCoro::Task<> appear();

    // ---- profile ----
    void setName(const QString &text);
    void setCompany(const QString &text);
    void setEmail(const QString &text);
    void setPhone(const QString &text);
    void setAddress(const QString &text);
    // Text the locale reads as a number is stored; anything else is not.
    void setStartBalanceText(const QString &text);
    QString startBalanceText() const;
    // Up to two initials of the name; empty shows the placeholder symbol.
    QString initials() const;

    // ---- recovery key ----
    bool showRecoveryKey() const { return m_showRecoveryKey; }
    // Reveal reads the key from the keyring; hide forgets it.
    void toggleRecoveryKey();
    QString recoveryKeyText() const;
    QString revealToolTip() const;
    bool copyOffered() const { return m_showRecoveryKey && !m_revealedKey.isEmpty(); }
    void copyRecoveryKey();

    // ---- password ----
    const QString &oldPassword() const { return m_oldPassword; }
    const QString &newPassword() const { return m_newPassword; }
    const QString &confirmPassword() const { return m_confirmPassword; }
    void setOldPassword(const QString &text);
    void setNewPassword(const QString &text);
    void setConfirmPassword(const QString &text);
    bool updatePasswordEnabled() const;
    void updatePassword();
    const std::optional<QString> &passwordChangeError() const { return m_passwordChangeError; }
    bool passwordChangeSuccess() const { return m_passwordChangeSuccess; }
    // Characters as the user sees them (an emoji is one).
    static int visibleLength(const QString &text);

    // ---- fingerprint ----
    bool biometricAvailable() const { return m_biometricAvailable; }
    const QString &biometricLabel() const { return m_biometricLabel; }
    // The switch shows on only when allowed and usable.
    bool biometricSwitchOn() const;
    void toggleBiometric();
    bool showBiometricHelp() const { return m_showBiometricHelp; }
    void setShowBiometricHelp(bool shown);
    QString biometricHelpTitle() const;
    QList<HelpStep> biometricHelpSteps() const;
    static QString biometricHelpFootnote();

    // ---- auto-lock ----
    QString autoLockLabel() const;
    bool isCustomAutoLock() const;
    // The presets, then "Custom".
    static QStringList autoLockItems();
    void chooseAutoLock(const QString &item);
    qint64 customLockMinutes() const { return m_customLockMinutes; }
    qint64 customLockSeconds() const { return m_customLockSeconds; }
    void setCustomLockMinutes(qint64 minutes);
    void setCustomLockSeconds(qint64 seconds);

    // ---- reset and delete ----
    void requestReset() { emit resetConfirmRequested(); }
    void requestDelete() { emit deleteConfirmRequested(); }
    QCoro::Task<bool> confirmReset();
    // True when the workspace is gone and the sign-in screens show.
    bool confirmDelete();

    // ---- profile photo ----
    // The buttons of the "Profile Photo" choice, in order.
    QStringList photoOptions() const;
    void requestPhotoOptions() { emit photoOptionsRequested(); }
    // Runs the choice's action.
    void choosePhotoOption(const QString &option);
    // Decodes the picked file off the GUI thread; a good image goes to the
    // crop sheet, a bad file gets a toast.
    QCoro::Task<> loadPhoto(QString path);
    const QImage &photoToCrop() const { return m_photoToCrop; }
    // The crop sheet's result (PNG bytes).
    void usePhoto(const QByteArray &png);
    void cropClosed() { m_photoToCrop = QImage(); }
    // The camera sheet's photo, kept until the sheet has gone; then it goes
    // to the crop sheet (a sheet closed without a photo leaves nothing).
    void photoCaptured(const QImage &photo);
    void cameraClosed();

    // ---- backup ----
    static inline const QString exportSheetTitle = QStringLiteral("Set export password");
    static inline const QString exportSheetText =
        QStringLiteral("Your ledger will be re-encrypted with this password. Enter the same password when "
                       "importing on another device.");
    static inline const QString importSheetTitle = QStringLiteral("Enter import password");
    static inline const QString importSheetText =
        QStringLiteral("Enter the password that was used when this file was exported.");
    static inline const QString exportFailed = QStringLiteral("Export failed \u2014 save your data first.");
    static inline const QString exportWriteFailed = QStringLiteral("Export failed \u2014 ");
    static inline const QString exportDone = QStringLiteral("Ledger exported \u2014 AES-256 encrypted.");
    static inline const QString fileUnreadable = QStringLiteral("Could not read the file.");
    static inline const QString exportingText = QStringLiteral("Exporting\u2026");
    static inline const QString importingText = QStringLiteral("Importing\u2026");

    // "kestova-ledger-" and the UTC day of `now`, ".qlx".
    static QString defaultBackupName(const QDateTime &now);
    // "Scan accuracy: 88% and improving with every correction".
    static QString accuracyText(double accuracy);
    // The line at the foot of "Data & Security"; none without samples.
    std::optional<QString> accuracyLine() const;

    enum class BackupWork { none, exporting, importing };
    BackupWork backupWork() const { return m_backupWork; }

    // Export: the password asked twice, sealed off the GUI thread, written
    // whole or not at all where the save panel says.
    void requestExport();
    bool exportSheetShown() const { return m_exportSheetShown; }
    const QString &exportPassword() const { return m_exportPassword; }
    const QString &exportConfirm() const { return m_exportConfirm; }
    void setExportPassword(const QString &text);
    void setExportConfirm(const QString &text);
    bool exportEnabled() const { return !m_exportPassword.isEmpty(); }
    const std::optional<QString> &exportError() const { return m_exportError; }
    void cancelExport();
    QCoro::Task<> confirmExport();
    // The sealed bytes waiting for (or written through) the save panel.
    const std::optional<QByteArray> &exportDocument() const { return m_exportDocument; }
    QCoro::Task<> writeBackup(QString path);

    // Import: a regular file within the backup size bound, read off the GUI
    // thread, then its password.
    void requestImport();
    QCoro::Task<> readBackupFile(QString path);
    bool importSheetShown() const { return m_importSheetShown; }
    const QString &importPassword() const { return m_importPassword; }
    void setImportPassword(const QString &text);
    bool importEnabled() const { return !m_importPassword.isEmpty(); }
    bool importPending() const { return m_pendingImportData.has_value(); }
    void cancelImport();
    QCoro::Task<> confirmImport();

    // ---- sync folder ----
    static inline const QString syncSwitchTitle = QStringLiteral("Sync to the sync folder");
    static inline const QString syncingToast = QStringLiteral("Syncing with the sync folder\u2026");
    static inline const QString syncFolderAwayStatus =
        QStringLiteral("Sync folder not available \u2014 this computer's copy is in use");
    static inline const QString syncPausedStatus =
        QStringLiteral("Sync folder back, not yet in use \u2014 this computer's copy is in use");
    static inline const QString noFolderText = QStringLiteral("No folder chosen");
    static constexpr Clock::Duration syncBusyTime{1500};
    // "Just synced", "Synced 5 min ago", "Synced 2h ago".
    static QString relativeSyncText(const QDateTime &lastSync, const QDateTime &now);
    // The chosen folder exists and this user can write it.
    bool syncFolderPresent() const;
    // The switch can be used.
    bool syncAvailable() const;
    // The switch shows on (never without a folder).
    bool syncShownOn() const;
    bool syncConnected() const;
    QString syncExplanation() const;
    struct SyncStatus {
        QColor dot;
        QString text;
    };
    SyncStatus syncStatus() const;
    // Under "Connected" once a sync was recorded.
    std::optional<QString> lastSyncLine() const;
    QString syncFolderText() const;
    // A folder can be chosen while sync is off.
    bool chooseFolderEnabled() const;
    void chooseSyncFolder();
    void useSyncFolder(const QString &path);
    void toggleCloudSync();
    bool isSyncing() const { return m_isSyncing; }
    bool syncNowEnabled() const;
    void syncNow();

    // ---- language model ----
    QString languageModelEndpoint() const;
    QString languageModelName() const;
    // Stores an endpoint on this computer; any other keeps the old one and
    // shows why.
    void setLanguageModelEndpoint(const QString &url);
    void setLanguageModelName(const QString &name);
    const std::optional<QString> &languageModelRefusal() const { return m_languageModelRefusal; }
    // "Language model: available", … (starts a check when the last is old).
    QString languageModelStatus();
    bool languageModelAvailable() const;
    static inline const QString languageModelNote =
        QStringLiteral("A model server on this computer reads receipts beside the built-in readers. "
                       "Without one, imports go on without it.");

    // ---- business logo ----
    static inline const QString logoExplanation =
        QStringLiteral("Your logo appears on invoices and reports in place of the default Kestova branding.");
    static inline const QString logoPanelMessage = QStringLiteral("Choose your business logo");
    // A logo is stored (even one that does not decode).
    bool logoPresent() const { return settings().logoData.has_value(); }
    // The stored logo, or a null image when it does not decode.
    QImage logoImage() const;
    // A drop's image data first, else its first local file; false when it
    // carries neither. The picture is prepared on a worker thread.
    bool handleLogoDrop(const QMimeData *mime);
    static bool dropOffersLogo(const QMimeData *mime);
    void chooseLogoFile();
    // The later of two loads wins, whichever finishes first.
    QCoro::Task<> loadLogo(std::function<LogoImage::Result()> work);
    bool logoLoading() const { return m_logoLoading > 0; }
    void setLogoDisplayHeight(double height);
    void setLogoName(const QString &name);
    void removeLogo();

    // ---- brand-name fonts ----
    LogoFontTarget fontTarget() const { return m_fontTarget; }
    void setFontTarget(LogoFontTarget target);
    QString targetFontName() const;
    double targetFontSize() const;
    // Writes the family of `target` (the place chosen when the picker opened).
    void setFontFamily(LogoFontTarget target, const QString &family);
    void setTargetFontSize(double size);
    // "12 pt": printf rounding, halves to the even neighbour.
    static QString fontSizeText(double size);

    // ---- about ----
    // Opens the About sheet and loads the model identity anew.
    void requestAbout();
    QCoro::Task<> loadModelIdentity();
    const std::optional<NelkaModelIdentity> &nelkaIdentity() const { return m_nelkaIdentity; }
    void requestGraduation() { emit graduationRequested(); }

signals:
    void changed();
    // The settings changed outside this screen's typing (reset, restore).
    void settingsChanged();
    void resetConfirmRequested();
    void deleteConfirmRequested();
    void photoOptionsRequested();
    void cropRequested();
    // "Take Photo": the view shows the camera sheet (front camera first).
    void cameraRequested();
    void aboutRequested();
    void graduationRequested();

private:
    void pickPhoto(const QString &startFolder);

    DataStore &m_store;
    AuthService &m_auth;
    ScreenContext &m_context;
    Checks m_checks;

    bool m_showRecoveryKey = false;
    QString m_revealedKey;
    QString m_oldPassword;
    QString m_newPassword;
    QString m_confirmPassword;
    std::optional<QString> m_passwordChangeError;
    bool m_passwordChangeSuccess = false;
    bool m_biometricAvailable = false;
    QString m_biometricLabel = initialBiometricLabel;
    bool m_showBiometricHelp = false;
    qint64 m_customLockMinutes = 2;
    qint64 m_customLockSeconds = 0;
    QImage m_photoToCrop;
    QImage m_pendingCameraPhoto;
    // Counts photo loads, so a slower earlier decode never replaces a later pick.
    quint64 m_photoLoad = 0;

    LanguageModelBackend *m_languageModel = nullptr;
    std::optional<QString> m_languageModelRefusal;
    bool m_isSyncing = false;

    quint64 m_logoLoad = 0;
    int m_logoLoading = 0;
    LogoFontTarget m_fontTarget = LogoFontTarget::commandBar;
    std::optional<NelkaModelIdentity> m_nelkaIdentity;

    BackupWork m_backupWork = BackupWork::none;
    bool m_exportSheetShown = false;
    QString m_exportPassword;
    QString m_exportConfirm;
    std::optional<QString> m_exportError;
    std::optional<QByteArray> m_exportDocument;
    bool m_importSheetShown = false;
    QString m_importPassword;
    std::optional<QByteArray> m_pendingImportData;
};

} // namespace kestova
