/*
 * Runs the forgotten-password steps over AuthService. verifyRecoveryCode checks the trimmed key
 * and moves to setPassword. submitNewPassword then checks the two typed passwords and asks the
 * service to reset with that same trimmed key, moving to success. Every state change goes through
 * setStep, setErrorText or toggleShowPassword, each of which emits changed so a view can redraw. A
 * failure never changes the step; it only sets the message.
 */
#include "kestova/screens/signin/ForgotPasswordModel.h"

#include "kestova/screens/signin/SignInStyle.h"
#include "kestova/services/AuthError.h"
#include "kestova/services/AuthService.h"

namespace kestova {

namespace {

// What a failed reset reports: the error's own text.
QString describe(const std::exception &error)
{
    // An AuthError supplies its localized description; any other exception falls back to what(),
    // read in the local 8-bit encoding.
    if (const auto *auth = dynamic_cast<const AuthError *>(&error))
        return auth->localizedDescription();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

ForgotPasswordModel::ForgotPasswordModel(AuthService &auth, QObject *parent) : QObject(parent), m_auth(auth)
{
}

QString ForgotPasswordModel::title() const
{
    return m_step == Step::success ? QStringLiteral("Password reset") : QStringLiteral("Recover account");
}

QString ForgotPasswordModel::subtitle() const
{
    return m_step == Step::success ? QStringLiteral("Sign in with your username and new password")
                                   : QStringLiteral("Use your recovery key to regain access");
}

void ForgotPasswordModel::verifyRecoveryCode()
{
    // The old message is cleared first, so after an early return only the new one shows.
    setErrorText(std::nullopt);
    const QString key = m_recoveryCode.trimmed();
    if (key.isEmpty()) {
        setErrorText(emptyKeyMessage);
        return;
    }
    if (!m_auth.verifyRecoveryKey(key)) {
        setErrorText(wrongKeyMessage);
        return;
    }
    // The username is fetched only once the key has passed, for the password step to display.
    m_recoveredUsername = m_auth.storedUsername();
    setStep(Step::setPassword);
}

void ForgotPasswordModel::submitNewPassword()
{
    setErrorText(std::nullopt);
    if (signin::characterCount(m_newPassword) < 8) {
        setErrorText(shortPasswordMessage);
        return;
    }
    if (!signin::sameText(m_newPassword, m_confirmPassword)) {
        setErrorText(mismatchMessage);
        return;
    }
    try {
        // The key is trimmed again here because the typed input is kept untrimmed. A throw leaves
        // the step at setPassword with the error text shown.
        m_auth.resetPassword(m_recoveryCode.trimmed(), m_newPassword);
    } catch (const std::exception &error) {
        setErrorText(describe(error));
        return;
    }
    setStep(Step::success);
}

void ForgotPasswordModel::toggleShowPassword()
{
    m_showPassword = !m_showPassword;
    emit changed();
}

void ForgotPasswordModel::setStep(Step step)
{
    m_step = step;
    emit changed();
}

void ForgotPasswordModel::setErrorText(std::optional<QString> text)
{
    m_errorText = std::move(text);
    emit changed();
}

} // namespace kestova
