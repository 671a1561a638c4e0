#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>

namespace kestova {

// The account service's error. Every case has a fixed text meant for the
// user; biometricFailed carries its text as payload.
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
    };

    // Status carried by keychainFailed when the keyring refused a write or
    // could not be reached (the keychain's "not available" code).
    static constexpr std::int32_t keyringUnavailableStatus = -25291;
    // Status carried by keychainFailed when a record could not be made
    // (encoding, or the secure random generator failed).
    static constexpr std::int32_t internalFailureStatus = -1;

    static AuthError keychainFailed(std::int32_t status);
    static AuthError biometricFailed(const QString &text);
    static AuthError noAccount() { return AuthError(Code::noAccount); }
    static AuthError invalidCredentials() { return AuthError(Code::invalidCredentials); }
    static AuthError biometricNotAvailable() { return AuthError(Code::biometricNotAvailable); }
    static AuthError biometricNotEnrolled() { return AuthError(Code::biometricNotEnrolled); }
    static AuthError invalidRecoveryCode() { return AuthError(Code::invalidRecoveryCode); }

    Code code() const { return m_code; }
    // The keychain status of keychainFailed; 0 for every other case.
    std::int32_t status() const { return m_status; }
    // The text shown to the user; never empty.
    QString localizedDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

    bool operator==(const AuthError &other) const
    {
        return m_code == other.m_code && m_status == other.m_status && m_text == other.m_text;
    }

private:
    explicit AuthError(Code code, std::int32_t status = 0, QString text = {});

    Code m_code;
    std::int32_t m_status = 0;
    QString m_text;
    QByteArray m_what;
};

} // namespace kestova
