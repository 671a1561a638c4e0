#include "kestova/services/AuthError.h"

namespace kestova {

AuthError::AuthError(Code code, std::int32_t status, QString text)
    : m_code(code), m_status(status), m_text(std::move(text))
{
    m_what = localizedDescription().toUtf8();
}

AuthError AuthError::keychainFailed(std::int32_t status)
{
    return AuthError(Code::keychainFailed, status);
}

AuthError AuthError::biometricFailed(const QString &text)
{
    return AuthError(Code::biometricFailed, 0, text);
}

QString AuthError::localizedDescription() const
{
    switch (m_code) {
    case Code::keychainFailed:
        return QStringLiteral("Keychain error (%1).").arg(m_status);
    case Code::biometricFailed:
        // A failure without its own text still needs something to show.
        return m_text.isEmpty() ? QStringLiteral("Biometric authentication failed.") : m_text;
    case Code::noAccount:
        return QStringLiteral("No account found. Please create your workspace first.");
    case Code::invalidCredentials:
        return QStringLiteral("Incorrect username or password.");
    case Code::biometricNotAvailable:
        return QStringLiteral("Biometric authentication is not available on this device.");
    case Code::biometricNotEnrolled:
        return QStringLiteral(
            "No biometrics enrolled. Set up a fingerprint in Settings \u203a Users \u203a Fingerprint Login "
            "(or run fprintd-enroll) first.");
    case Code::invalidRecoveryCode:
        return QStringLiteral("Incorrect recovery key.");
    }
    return QStringLiteral("Authentication failed.");
}

} // namespace kestova
