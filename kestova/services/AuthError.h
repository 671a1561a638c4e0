#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace kestova {

// The account service's error. Every case has a fixed text meant for the
// user; biometricFailed carries its text as payload, keychainFailed what
// went wrong with the keyring.
class AuthError : public std::exception {
public:
    enum class Code {
        keychainFailed,
        biometricFailed,
        noAccount,
        invalidCredentials,
        biometricNotAvailable,
        biometricNotEnrolled,
        invalidRecoveryCode,
        // The system denies this user the use of the reader.
        biometricNotPermitted,
    };

    // What kept the keyring from answering, each with its own advice.
    enum class Keyring {
        locked,
        noService,
        noKeyring,
        refused,
        // The record could not be made (encoding, or the secure random
        // generator failed); the keyring itself was never asked.
        recordNotMade,
    };

    static AuthError keychainFailed(Keyring why);
    static AuthError biometricFailed(const QString &text);
    static AuthError noAccount() { return AuthError(Code::noAccount); }
    static AuthError invalidCredentials() { return AuthError(Code::invalidCredentials); }
    static AuthError biometricNotAvailable() { return AuthError(Code::biometricNotAvailable); }
    static AuthError biometricNotEnrolled() { return AuthError(Code::biometricNotEnrolled); }
    static AuthError invalidRecoveryCode() { return AuthError(Code::invalidRecoveryCode); }
    static AuthError biometricNotPermitted() { return AuthError(Code::biometricNotPermitted); }

    Code code() const { return m_code; }
    // What went wrong with the keyring; meaningful for keychainFailed only.
    Keyring keyring() const { return m_keyring; }
    // The text shown to the user; never empty.
    QString localizedDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

    bool operator==(const AuthError &other) const
    {
        return m_code == other.m_code && m_keyring == other.m_keyring && m_text == other.m_text;
    }

private:
    explicit AuthError(Code code, Keyring keyring = Keyring::refused, QString text = {});

    Code m_code;
    Keyring m_keyring = Keyring::refused;
    QString m_text;
    QByteArray m_what;
};

} // namespace kestova
