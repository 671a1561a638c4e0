#pragma once

#include "kestova/model/AppSettings.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestova {

// What creating a workspace hands back: the first settings of the ledger and
// the recovery key in its display form ("XXXXX-XXXXX-XXXXX-XXXXX").
struct AccountCreation {
    AppSettings settings;
    QString recoveryKey;
};

// The local workspace account. Failures are thrown as AuthError. Every
// operation runs on the GUI thread; the asynchronous ones never block it
// while they wait for the system.
class AuthService {
public:
    virtual ~AuthService() = default;

    virtual bool hasAccount() = 0;

    // What the keyring holds of the workspace account.
    enum class AccountPresence { found, missing, keyringUnreachable };
    // hasAccount() and keyringReachable() in one answer, for a screen that
    // must not wait on the keyring while it draws: a service whose keyring
    // answers slowly asks it off the GUI thread. This default asks at once.
    virtual QCoro::Task<AccountPresence> lookUpAccount()
    {
        if (hasAccount())
            co_return AccountPresence::found;
        co_return keyringReachable() ? AccountPresence::missing : AccountPresence::keyringUnreachable;
    }

    virtual QCoro::Task<void> signIn(QString username, QString password) = 0;
    virtual QCoro::Task<AccountCreation> createAccount(QString name, QString company, QString username,
                                                       QString password) = 0;
    virtual QCoro::Task<void> unlockWithBiometrics() = 0;

    virtual bool biometricAvailable() = 0;
    virtual QString biometricLabel() = 0;
    virtual std::optional<QByteArray> storedRecoveryKey() = 0;
    virtual bool verifyRecoveryKey(const QString &key) = 0;
    virtual QString storedUsername() = 0;
    virtual void resetPassword(const QString &recoveryKey, const QString &newPassword) = 0;
    virtual void changePassword(const QString &current, const QString &newPassword) = 0;
    virtual std::optional<QByteArray> exportCredentialsData() = 0;
    virtual void saveCredentialsData(const QByteArray &data) = 0;
    // Throws keychainFailed when an item could not be removed.
    virtual void deleteAllKeychainItems() = 0;
    // False when the keyring cannot be reached (no daemon, locked): then
    // nothing stored in it can be read or removed.
    virtual bool keyringReachable() { return true; }
    // Asks the system afresh whether biometric unlock can be used, for
    // biometricAvailable() and biometricLabel().
    virtual QCoro::Task<void> refreshBiometrics() { co_return; }

    // Ends a running unlockWithBiometrics() as cancelled (the sign-in screen's
    // cancel button; Linux shows no system prompt with one of its own).
    virtual void cancelBiometricUnlock() {}
};

} // namespace kestova
