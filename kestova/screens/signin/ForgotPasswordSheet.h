#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestova {

class AuthService;

// Sets a new workspace password with the recovery key, in three steps: the
// key, the new password, the confirmation. It does not sign the user in.
class ForgotPasswordSheet : public QDialog {
    Q_OBJECT
public:
    enum class Step { enterCode, setPassword, success };

    static inline const QString emptyKeyMessage = QStringLiteral("Please enter your recovery key.");
    static inline const QString wrongKeyMessage =
        QStringLiteral("Incorrect recovery key. Check what you saved when you created your workspace.");
    static inline const QString shortPasswordMessage =
        QStringLiteral("Password must be at least 8 characters.");
    static inline const QString mismatchMessage = QStringLiteral("Passwords don't match.");

    explicit ForgotPasswordSheet(AuthService &auth, QWidget *parent = nullptr);

    Step step() const { return m_step; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QString &recoveredUsername() const { return m_recoveredUsername; }
    bool showPassword() const { return m_showPassword; }

    // "Continue" and "Reset password".
    void verifyRecoveryCode();
    void submitNewPassword();

    QLineEdit *recoveryCodeInput() const { return m_code; }
    QLineEdit *newPasswordInput() const { return m_newPassword; }
    QLineEdit *confirmPasswordInput() const { return m_confirm; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *showButton() const { return m_show; }
    QPushButton *signInButton() const { return m_signIn; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *usernameLabel() const { return m_username; }

private:
    void setStep(Step step);
    void setErrorText(std::optional<QString> text);
    void render();

    AuthService &m_auth;
    Step m_step = Step::enterCode;
    std::optional<QString> m_errorText;
    QString m_recoveredUsername;
    bool m_showPassword = false;

    QLabel *m_badge;
    QLabel *m_successBadge;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_enterCode;
    QWidget *m_setPassword;
    QWidget *m_success;
    QLineEdit *m_code;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirm;
    QLabel *m_username;
    QPushButton *m_show;
    QPushButton *m_continue;
    QPushButton *m_cancel;
    QPushButton *m_reset;
    QPushButton *m_signIn;
    QLabel *m_codeError;
    QWidget *m_codeErrorSpace;
    QLabel *m_passwordError;
    QWidget *m_passwordErrorSpace;
};

} // namespace kestova
