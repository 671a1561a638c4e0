#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kestova {

class AuthService;

// The forgotten-password sheet without its widgets: three steps (the recovery
// key, the new password, done), the typed inputs and the message. Its only
// lasting effect is the new password; it never signs the user in.
class ForgotPasswordModel : public QObject {
    Q_OBJECT
public:
    enum class Step { enterCode, setPassword, success };

    static inline const QString emptyKeyMessage = QStringLiteral("Please enter your recovery key.");
    static inline const QString wrongKeyMessage =
        QStringLiteral("Incorrect recovery key. Check what you saved when you created your workspace.");
    static inline const QString shortPasswordMessage =
        QStringLiteral("Password must be at least 8 characters.");
    static inline const QString mismatchMessage = QStringLiteral("Passwords don't match.");

    explicit ForgotPasswordModel(AuthService &auth, QObject *parent = nullptr);

    Step step() const { return m_step; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QString &recoveredUsername() const { return m_recoveredUsername; }
    bool showPassword() const { return m_showPassword; }
    QString title() const;
    QString subtitle() const;

    // Inputs as typed; the key is never rewritten.
    const QString &recoveryCode() const { return m_recoveryCode; }
    void setRecoveryCode(const QString &text) { m_recoveryCode = text; }
    void setNewPassword(const QString &text) { m_newPassword = text; }
    void setConfirmPassword(const QString &text) { m_confirmPassword = text; }

    // "Continue", "Reset password" and "Show"/"Hide".
    void verifyRecoveryCode();
    void submitNewPassword();
    void toggleShowPassword();

signals:
    void changed();

private:
    void setStep(Step step);
    void setErrorText(std::optional<QString> text);

    AuthService &m_auth;
    Step m_step = Step::enterCode;
    std::optional<QString> m_errorText;
    QString m_recoveredUsername;
    bool m_showPassword = false;
    QString m_recoveryCode;
    QString m_newPassword;
    QString m_confirmPassword;
};

} // namespace kestova
