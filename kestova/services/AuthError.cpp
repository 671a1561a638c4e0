/*
 * Builds each account-service error from a code, a keyring reason and an optional text, and turns
 * that triple into the sentence shown to the user. The constructor renders the sentence once into
 * UTF-8 bytes, so what() can return a pointer that stays valid as long as the error does.
 */
#include "kestova/services/AuthError.h"

namespace kestova {

AuthError::AuthError(Code code, Keyring keyring, QString text)
    : m_code(code), m_keyring(keyring), m_text(std::move(text))
{
    // Runs after all three members are set, because localizedDescription() reads them; the bytes
    // are kept in m_what, so what() never points at a temporary.
    m_what = localizedDescription().toUtf8();
}

AuthError AuthError::keychainFailed(Keyring why)
{
    return AuthError(Code::keychainFailed, why);
}

AuthError AuthError::biometricFailed(const QString &text)
{
    // The keyring reason has no meaning here; refused matches the constructor's default, so two
    // biometric failures compare equal exactly when their texts do.
    return AuthError(Code::biometricFailed, Keyring::refused, text);
}

QString AuthError::localizedDescription() const
{
    switch (m_code) {
    case Code::keychainFailed:
        switch (m_keyring) {
        case Keyring::locked:
            return QStringLiteral("The keyring is locked \u2014 unlock it and try again");
        case Keyring::noService:
            return QStringLiteral(
                "No keyring service is running \u2014 start your desktop\u2019s keyring and "
                "try again");
        case Keyring::noKeyring:
            return QStringLiteral("There is no default keyring \u2014 create one in your keyring manager and "
                                  "try again");
        case Keyring::refused:
            return QStringLiteral("The keyring did not store the account \u2014 try again");
        case Keyring::recordNotMade:
            return QStringLiteral("The account record could not be prepared \u2014 try again");
        }
        // Reached only when m_keyring holds a value outside the enumeration; it leaves the outer
        // switch for the generic text at the end.
        break;
    case Code::biometricFailed:
        // A failure without its own text still needs something to show.
        return m_text.isEmpty() ? QStringLiteral("Biometric authentication failed.") : m_text;
    case Code::noAccount:
        return QStringLiteral("No account found. Please create your workspace first.");
    case Code::invalidCredentials:
        return QStringLiteral("Incorrect username or password.");
    case Code::biometricNotAvailable:
        return QStringLiteral("No fingerprint reader found");
    case Code::biometricNotEnrolled:
        return QStringLiteral(
            "No fingerprints enrolled. Set one up in Settings \u203A Users \u203A Fingerprint "
            "Login (or run fprintd-enroll) first.");
    case Code::invalidRecoveryCode:
        return QStringLiteral("Incorrect recovery key.");
    case Code::biometricNotPermitted:
        return QStringLiteral("Your account is not allowed to use the fingerprint reader \u2014 ask your "
                              "system administrator to allow fingerprint verification, then try again");
    }
    // Catches a code outside the enumeration. With this line every path returns a non-empty text,
    // which is what the header promises.
    return QStringLiteral("Authentication failed.");
}

} // namespace kestova
