#pragma once

#include "kestova/model/AppSettings.h"
#include "kestova/services/AuthService.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestova {

class DataStore;

// The sign-in screen without its widgets: the typed inputs, the mode, the
// message, the running request and the restore steps, and the flows that
// change them. The view draws what this holds and forwards the user's
// intents; it owns no state of its own.
class LoginModel : public QObject {
    Q_OBJECT
public:
    // Questions the flows ask beyond the account service and the store.
    struct Checks {
        // False when the keyring cannot be reached (no daemon, locked).
        std::function<bool()> keyringReachable;
        // Keeps a copy of the ledger file before a new workspace or a restore
        // replaces it; false when a copy was needed and could not be made.
        std::function<bool()> keepLedgerCopy;
    };

    // The brand panel's header: the workspace logo with its name, or the
    // product mark when there is no logo or it is no image.
    struct BrandHeader {
        QImage logo;
        QString logoName;
        // Empty for the system font.
        QString fontFamily;
        qreal fontSize = 18;
    };

    // A new workspace keeps the ledger file it replaces under this suffix ("ledger.enc.bak").
    static inline const QString ledgerCopySuffix = QStringLiteral(".bak");

    // Texts of the screen.
    static inline const QString nameMissing = QStringLiteral("Please enter your full name.");
    static inline const QString usernameMissing = QStringLiteral("Please enter a username.");
    static inline const QString passwordTooShort = QStringLiteral("Password must be at least 8 characters.");
    static inline const QString passwordsDiffer = QStringLiteral("Passwords don't match.");
    static inline const QString restoreFailed =
        QStringLiteral("Restore failed \u2014 wrong password or corrupt file.");
    static inline const QString backupUnreadable = QStringLiteral("Could not read the backup file.");
    static inline const QString restoreTitle = QStringLiteral("Restore from Backup");
    static inline const QString keyringUnavailableTitle = QStringLiteral("Your keyring can't be reached");
    static inline const QString keyringUnavailableText =
        QStringLiteral("Kestova keeps your workspace account in the system keyring, which is locked or not "
                       "running. Unlock it (or start it) and try again. Nothing was changed.");
    static inline const QString ledgerCopyFailed = QStringLiteral(
        "Your existing ledger could not be copied aside, so it was not replaced. Check the free "
        "space on your disk and try again.");
    static inline const QString newWorkspaceNotKept =
        QStringLiteral("The new workspace could not be opened. Try again in a moment.");
    static inline const QString ledgerStillOpening =
        QStringLiteral("Kestova is still opening the ledger on this computer. Try again in a moment.");
    // A ledger file is here, and the keyring holds no account and no key
    // that opens it.
    static inline const QString ledgerUnopenableTitle =
        QStringLiteral("This keyring can\u2019t open the ledger on this computer");
    static inline const QString ledgerUnopenableText = QStringLiteral(
        "Kestova found a ledger here, but this keyring holds no workspace account and no key for it, so "
        "it cannot be opened. A new workspace is not made over it: its new key could not open this "
        "ledger either. The file is kept exactly as it is.");
    static inline const QString ledgerUnopenableWays = QStringLiteral(
        "Restore a Backup\u2026 brings back your ledger and account from a backup file (.qlx); the "
        "ledger here is first kept beside it as ledger.enc.bak.\n\n"
        "If the keyring that held its key can come back (a restored home folder, another login "
        "keyring), bring it back and choose Try Again.\n\n"
        "Your recovery key cannot open it: it resets a forgotten password, and it was kept in that "
        "same keyring.\n\n"
        "To start over with a new workspace instead, move the file elsewhere and start Kestova again.");
    static inline const QString restoreBackupLabel = QStringLiteral("Restore a Backup\u2026");
    static inline const QString tryAgainLabel = QStringLiteral("Try Again");
    static inline const QString stillUnopenable =
        QStringLiteral("Tried again just now: this keyring still holds no key for it.");

    // Members of `checks` left empty ask the account service and copy the
    // encrypted ledger file aside.
    LoginModel(DataStore &store, AuthService &auth, Checks checks = {}, QObject *parent = nullptr);
    ~LoginModel() override;

    DataStore &store() const { return m_store; }
    AuthService &auth() const { return m_auth; }

    // ---- inputs (typing never clears the message) ----
    const QString &name() const { return m_name; }
    const QString &company() const { return m_company; }
    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }
    const QString &confirmPass() const { return m_confirmPass; }
    void setName(const QString &text) { m_name = text; }
    void setCompany(const QString &text) { m_company = text; }
    void setUsername(const QString &text) { m_username = text; }
    void setPassword(const QString &text) { m_password = text; }
    void setConfirmPass(const QString &text) { m_confirmPass = text; }

    // ---- state ----
    // Whether an account exists here is known (the first look at the
    // keyring has answered). Until then neither form is offered.
    bool accountKnown() const { return m_accountKnown; }
    // A look at the keyring is under way.
    bool lookingForAccount() const { return m_looksUnderWay > 0; }
    bool showPass() const { return m_showPass; }
    bool isRegistering() const { return m_isRegistering; }
    // No account was found and the keyring could not be asked: neither form is offered.
    bool keyringUnavailable() const { return m_keyringUnavailable; }
    // No account was found and a ledger is here that could not be opened:
    // neither form is offered, only the ways to that ledger.
    bool ledgerUnopenable() const { return m_ledgerUnopenable; }
    // "Ledger file: …", the file that could not be opened.
    QString ledgerLocation() const;
    // Said after a Try Again that did not open it.
    const std::optional<QString> &unopenableStatus() const { return m_unopenableStatus; }
    bool tryingAgain() const { return m_tryingAgain; }
    const std::optional<QString> &authError() const { return m_authError; }
    bool loading() const { return m_loading; }
    bool biometricAvailable() const { return m_biometricAvailable; }
    const QString &biometricLabel() const { return m_biometricLabel; }
    const std::optional<AppSettings> &pendingSettings() const { return m_pendingSettings; }
    const QString &recoveryKeyToShow() const { return m_recoveryKeyToShow; }
    // Shown in the recovery-key sheet when continuing could not be done.
    const std::optional<QString> &recoveryKeyMessage() const { return m_recoveryKeyMessage; }
    const std::optional<QString> &importURL() const { return m_importURL; }
    const QString &importPassword() const { return m_importPassword; }
    void setImportPassword(const QString &text) { m_importPassword = text; }
    bool importSuccess() const { return m_importSuccess; }
    // "Backup restored on this computer — sign in to continue.": where the
    // restored ledger went.
    QString restoredBanner() const;
    bool importIconPulse() const { return m_importIconPulse; }

    // ---- what the card shows ----
    std::optional<QString> firstName() const;
    QString title() const;
    QString subtitle() const;
    QString badgeText() const;
    QString primaryButtonText() const;
    bool biometricSectionShown() const;
    QString biometricSymbol() const;
    QString biometricButtonText() const;
    // The restore button: create mode with a reachable keyring.
    bool restoreOffered() const;
    BrandHeader brandHeader() const;

    // ---- intents ----
    // Every time the screen comes on display: looks at the keyring without
    // waiting for it (lookForAccount()).
    void appear();
    // Create mode exactly when no account record is found, unless the
    // keyring cannot be asked or a ledger is here that it cannot open. Asks
    // the keyring and waits for its answer.
    void refreshMode();
    // The same, with the keyring asked off the GUI thread; the mode follows
    // when it answers, unless a newer look has been taken meanwhile.
    QCoro::Task<> lookForAccount();
    // Reads the ledger once more (the keyring may be back) and looks at the
    // account again.
    QCoro::Task<> tryOpeningAgain();
    void toggleShowPass();
    void submit();
    void createWorkspace();
    void signIn();
    void unlockWithBiometrics();
    void requestForgotPassword();
    // The restore button: the choice dialog.
    void requestRestore();
    // "Browse Files…" in the choice dialog: the file panel.
    void browseBackupFiles();
    void handlePickedBackup(const std::optional<QString> &path);
    void restoreBackup();
    void cancelRestore();
    // The restore button came on display and pulses from now on.
    void startImportIconPulse() { m_importIconPulse = true; }
    void enterNewWorkspace(const AppSettings &settings);

signals:
    // Anything the card draws changed.
    void changed();
    // The ledger's settings may have changed: the brand header is redrawn.
    void settingsChanged();
    // Presentations the view opens.
    void recoveryKeyRevealRequested();
    void recoveryKeyRevealClosed();
    void forgotPasswordRequested();
    void restoreOptionsRequested();
    void backupFileRequested();
    void backupPasswordRequested();

private:
    using AccountPresence = AuthService::AccountPresence;
    // The mode from what the keyring said and what the store knows of the ledger.
    void applyPresence(AccountPresence presence);
    void setAuthError(std::optional<QString> message);
    void setLoading(bool loading);
    // Ends a password or fingerprint attempt: signed in, or the failure shown.
    void settleSignIn(const std::optional<QString> &failure);
    // Signs in on the next turn of the event loop: the root view replaces
    // the screen then, never while one of its handlers still runs.
    void finishSignIn();
    void readBiometrics();

    QCoro::Task<> runCreate(QString name, QString company, QString username, QString password);
    QCoro::Task<> runSignIn(QString username, QString password);
    QCoro::Task<> runBiometricUnlock();

    DataStore &m_store;
    AuthService &m_auth;
    Checks m_checks;

    QString m_name;
    QString m_company;
    QString m_username;
    QString m_password;
    QString m_confirmPass;
    bool m_showPass = false;
    bool m_accountKnown = false;
    AccountPresence m_presence = AccountPresence::missing;
    // Counts the looks at the keyring: an answer that comes after a newer
    // look was taken is dropped.
    quint64 m_lookTicket = 0;
    int m_looksUnderWay = 0;
    bool m_isRegistering = false;
    bool m_keyringUnavailable = false;
    bool m_ledgerUnopenable = false;
    std::optional<QString> m_unopenableStatus;
    bool m_tryingAgain = false;
    std::optional<QString> m_authError;
    bool m_loading = false;
    bool m_biometricAvailable = false;
    QString m_biometricLabel;
    std::optional<AppSettings> m_pendingSettings;
    QString m_recoveryKeyToShow;
    std::optional<QString> m_recoveryKeyMessage;
    std::optional<QString> m_importURL;
    QString m_importPassword;
    bool m_importSuccess = false;
    bool m_importIconPulse = false;
};

} // namespace kestova
