#pragma once

#include "kestova/services/AuthError.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/SecretStore.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace kestova {

class BiometricAuthenticator;

// The account kept in the keyring: the record under "user-credentials" and
// the raw recovery key under "user-recovery-key". It caches nothing, so every
// call sees what the keyring holds at that moment (another copy of the
// application may change it).
class LocalAuthService final : public AuthService {
public:
    // The stored account: never the password, only a salt and its hash.
    struct StoredCredentials {
        QString name;
        QString company;
        QString username;
        QByteArray salt;
        QByteArray hash;

        // One JSON object with exactly the keys name, company, username,
        // salt and hash (bytes as standard Base64).
        QJsonObject toJson() const;
        QByteArray toJsonBytes() const;
        // All five keys are required and typed; anything else is no record.
        static std::optional<StoredCredentials> fromJson(const QJsonObject &object);
        static std::optional<StoredCredentials> fromJsonBytes(const QByteArray &bytes);

        bool operator==(const StoredCredentials &) const = default;
    };

    // Fills `size` bytes at `out` from a secure random generator; false when
    // it could not, and then nothing that needed the bytes goes ahead.
    using RandomSource = std::function<bool(unsigned char *out, std::size_t size)>;

    static inline const QString credentialsAccount = QStringLiteral("user-credentials");
    static inline const QString recoveryKeyAccount = QStringLiteral("user-recovery-key");
    static inline const QString biometricReason = QStringLiteral("Unlock your Kestova workspace");
    static constexpr int saltLength = 32;
    static constexpr int recoveryKeyLength = 10;
    static constexpr int hashIterations = 10000;

    // `store` must outlive the service. `biometrics` may be null (no
    // biometric check on this machine). `random` defaults to OpenSSL's
    // RAND_bytes.
    explicit LocalAuthService(SecretStore &store,
                              std::unique_ptr<BiometricAuthenticator> biometrics = nullptr,
                              RandomSource random = {});
    ~LocalAuthService() override;

    bool hasAccount() override;
    // Reads the account record on a worker thread: the keyring answers over
    // D-Bus and may first have to start or unlock, and the sign-in screen
    // draws meanwhile.
    QCoro::Task<AccountPresence> lookUpAccount() override;
    QCoro::Task<void> signIn(QString username, QString password) override;
    QCoro::Task<AccountCreation> createAccount(QString name, QString company, QString username,
                                               QString password) override;
    QCoro::Task<void> unlockWithBiometrics() override;
    bool biometricAvailable() override;
    QString biometricLabel() override;
    std::optional<QByteArray> storedRecoveryKey() override;
    bool verifyRecoveryKey(const QString &key) override;
    QString storedUsername() override;
    void resetPassword(const QString &recoveryKey, const QString &newPassword) override;
    void changePassword(const QString &current, const QString &newPassword) override;
    std::optional<QByteArray> exportCredentialsData() override;
    void saveCredentialsData(const QByteArray &data) override;
    void deleteAllKeychainItems() override;
    void cancelBiometricUnlock() override;
    QCoro::Task<void> refreshBiometrics() override;

    // The stored record, or none (absent, unreadable, or the keyring
    // unreachable). A record kept only on this machine is stored again as a
    // synchronizable one.
    std::optional<StoredCredentials> loadCredentials();
    // False when the keyring cannot be reached (no daemon, locked). Then "no
    // record" does not mean "no account": one may exist behind the lock.
    bool keyringReachable() override;

    // Makes, stores and returns (display form) a new recovery key; throws
    // keychainFailed when it was not stored.
    QString generateRecoveryKey();

    // Salted, iterated HMAC-SHA256: the key is the password's UTF-8 bytes
    // followed by the salt; the first block is the HMAC of the salt, each
    // further block the HMAC of the one before; the result is the 10,000th
    // block alone. Kept exactly so for the records and backups already made.
    static QByteArray hashPassword(const QString &password, const QByteArray &salt);
    // Upper-case hex of the bytes, cut into groups of five joined by "-".
    static QString formatRecoveryKey(const QByteArray &key);

    // The biometric check in use, for availability signals; may be null.
    BiometricAuthenticator *biometrics() const { return m_biometrics.get(); }

private:
    enum class Lookup { Found, Missing, Unreachable };
    // The account's item; one kept only on this machine is stored again as
    // a synchronizable one (when that fails it stays as it was and is still
    // used). Touches nothing but `store`, so a worker may run it.
    static SecretStore::ReadResult readMovingToSynchronizable(SecretStore &store);
    // Like loadCredentials(), but tells a missing account from an unreachable
    // keyring, which must not be reported as "no account".
    std::optional<StoredCredentials> readCredentials(Lookup &outcome);
    // The stored record; throws noAccount, or keychainFailed when the keyring
    // cannot be reached.
    StoredCredentials requireCredentials();
    void storeRecoveryKey(const QByteArray &key);
    // keychainFailed with what the keyring says is wrong right now.
    AuthError keyringFailure();
    QByteArray randomBytes(int size);
    void storeNewPassword(const StoredCredentials &account, const QString &password);

    SecretStore &m_store;
    std::unique_ptr<BiometricAuthenticator> m_biometrics;
    RandomSource m_random;
    // Lookups still reading on a worker: the service waits for them before
    // it goes, since they use its secret store.
    QList<QFuture<SecretStore::ReadResult>> m_lookups;
};

} // namespace kestova
