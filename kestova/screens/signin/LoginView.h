#pragma once

#include "kestova/model/AppSettings.h"
#include "kestova/screens/signin/ForgotPasswordSheet.h"
#include "kestova/screens/signin/RecoveryKeyRevealSheet.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace kestova {

class AuthService;
class DataStore;
class StyledButton;

// The screen shown while nobody is signed in: creates the one workspace
// account, signs in by password or biometrics, restores a backup file and
// leads to the forgotten-password sheet. Holds only transient state.
class LoginView : public QWidget {
    Q_OBJECT
public:
    // What the screen asks of the desktop, replaceable in tests.
    struct Seams {
        using FileChoice = std::function<void(std::optional<QString> path)>;
        // Lets the user pick one file of any type; `done` gets its path, or
        // none when the panel was cancelled.
        std::function<void(QWidget *parent, FileChoice done)> chooseBackupFile;
        // False when the keyring cannot be reached (no daemon, locked).
        std::function<bool()> keyringReachable;
        // Keeps a copy of the ledger file before a new workspace replaces it;
        // false when a copy was needed and could not be made.
        std::function<bool()> keepLedgerCopy;

        // The desktop's file panel, the account service's keyring check and a
        // copy beside the encrypted ledger file; members left empty here are filled so.
        static Seams system(DataStore &store, AuthService &auth);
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
    static inline const QString restoredBanner =
        QStringLiteral("Backup restored \u2014 sign in to continue.");
    static inline const QString restoreTitle = QStringLiteral("Restore from Backup");
    static inline const QString keyringUnavailableTitle = QStringLiteral("Your keyring can't be reached");
    static inline const QString keyringUnavailableText =
        QStringLiteral("Kestova keeps your workspace account in the system keyring, which is locked or not "
                       "running. Unlock it (or start it) and try again. Nothing was changed.");
    static inline const QString ledgerCopyFailed = QStringLiteral(
        "Your existing ledger could not be copied aside, so it was not replaced. Check the free "
        "space on your disk and try again.");

    LoginView(DataStore &store, AuthService &auth, Seams seams = {}, QWidget *parent = nullptr);
    ~LoginView() override;

    // ---- state ----
    bool isRegistering() const { return m_isRegistering; }
    // No account was found and the keyring could not be asked: neither form is offered.
    bool keyringUnavailable() const { return m_keyringUnavailable; }
    const std::optional<QString> &authError() const { return m_authError; }
    bool loading() const { return m_loading; }
    bool importSuccess() const { return m_importSuccess; }
    bool showPass() const { return m_showPass; }
    bool biometricAvailable() const { return m_biometricAvailable; }
    const QString &biometricLabel() const { return m_biometricLabel; }
    bool biometricSectionShown() const;
    QString biometricSymbol() const;
    std::optional<QString> firstName() const;
    QString title() const;
    const std::optional<AppSettings> &pendingSettings() const { return m_pendingSettings; }
    const QString &recoveryKeyToShow() const { return m_recoveryKeyToShow; }
    const std::optional<QString> &importURL() const { return m_importURL; }
    bool importIconPulse() const { return m_importIconPulse; }

    // ---- actions ----
    void submit();
    void createWorkspace();
    void signIn();
    void unlockWithBiometrics();
    // Create mode exactly when no account record is found.
    void refreshMode();
    void handlePickedBackup(const std::optional<QString> &path);
    void restoreBackup();
    void cancelRestore();
    void enterNewWorkspace(const AppSettings &settings);

    // ---- parts, for tests and the shell ----
    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *companyInput() const { return m_company; }
    QLineEdit *usernameInput() const { return m_username; }
    QLineEdit *passwordInput() const { return m_password; }
    QLineEdit *confirmInput() const { return m_confirm; }
    QPushButton *primaryButton() const;
    QPushButton *showButton() const { return m_show; }
    QPushButton *biometricButton() const;
    QPushButton *forgotButton() const { return m_forgot; }
    QAbstractButton *restoreButton() const;
    QPushButton *retryButton() const { return m_retry; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QWidget *bannerRow() const { return m_banner; }
    RecoveryKeyRevealSheet *recoveryKeySheet() const { return m_recoverySheet; }
    ForgotPasswordSheet *forgotSheet() const { return m_forgotSheet; }
    QMessageBox *importOptionsDialog() const { return m_importOptions; }
    QDialog *importPasswordDialog() const { return m_importPasswordDialog; }
    QLineEdit *importPasswordInput() const { return m_importPassword; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildBrandPanel(QWidget *panel);
    void updateBrandHeader();
    void buildFormCard(QWidget *column);
    void render();
    void updatePrimaryLabel();
    void onAppear();
    void setAuthError(std::optional<QString> message);
    void setLoading(bool loading);
    // Ends a password or fingerprint attempt: signed in, or the failure shown.
    void settleSignIn(const std::optional<QString> &failure);
    // Signs in on the next turn of the event loop: the root view replaces
    // this screen then, never while one of its handlers still runs.
    void finishSignIn();

    void openRecoverySheet();
    void openForgotSheet();
    void openImportOptions();
    void openImportPicker();
    void openImportPassword();

    QCoro::Task<> runCreate(QString name, QString company, QString username, QString password);
    QCoro::Task<> runSignIn(QString username, QString password);
    QCoro::Task<> runBiometricUnlock();

    DataStore &m_store;
    AuthService &m_auth;
    Seams m_seams;

    // State of the screen.
    bool m_showPass = false;
    bool m_isRegistering = false;
    bool m_keyringUnavailable = false;
    std::optional<QString> m_authError;
    bool m_loading = false;
    bool m_biometricAvailable = false;
    QString m_biometricLabel;
    std::optional<AppSettings> m_pendingSettings;
    QString m_recoveryKeyToShow;
    std::optional<QString> m_importURL;
    bool m_importSuccess = false;
    bool m_importIconPulse = false;

    // Widgets.
    QWidget *m_card = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_badgeIcon = nullptr;
    QLabel *m_badgeText = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_form = nullptr;
    QList<QWidget *> m_createOnly;
    QList<QWidget *> m_signInOnly;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_show = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_createMessageSpace = nullptr;
    StyledButton *m_primary = nullptr;
    QWidget *m_biometricSection = nullptr;
    StyledButton *m_biometric = nullptr;
    QPushButton *m_forgot = nullptr;
    QAbstractButton *m_restoreIcon = nullptr;
    QWidget *m_brandHeaderHost = nullptr;
    QWidget *m_unavailable = nullptr;
    QPushButton *m_retry = nullptr;
    QVariantAnimation *m_spinner = nullptr;
    qreal m_spinnerAngle = 0;

    QPointer<RecoveryKeyRevealSheet> m_recoverySheet;
    QPointer<ForgotPasswordSheet> m_forgotSheet;
    QPointer<QMessageBox> m_importOptions;
    QPointer<QDialog> m_importPasswordDialog;
    QPointer<QLineEdit> m_importPassword;
};

} // namespace kestova
