/*
 * Keeps one local account in a secret store: a JSON record of name, company, username, salt and
 * iterated HMAC-SHA256 hash under one item, and the raw recovery key under another. Every read of
 * the account goes through readMovingToSynchronizable, which stores a machine-only item again as a
 * synchronizable one before the record is parsed. readCredentials sorts each read into found,
 * missing or unreachable, so callers can throw noAccount or a keyring failure. Writes store the
 * new item before they remove older copies. Salts and keys come from an injectable random source
 * that defaults to RAND_bytes.
 */
#include "kestova/services/LocalAuthService.h"

#include "kestova/model/JsonError.h"
#include "kestova/model/JsonReader.h"
#include "kestova/services/BiometricAuthenticator.h"
#include "kestova/services/SecretStore.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace kestova {

namespace {

// RAND_bytes reports success only as 1; both 0 and -1 count as failure here.
bool systemRandom(unsigned char *out, std::size_t size)
{
    return RAND_bytes(out, static_cast<int>(size)) == 1;
}

// Equal length and bytes, in time that does not depend on where they differ.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    // A recovery key typed with a digit too few or too many is rejected here, before any byte is
    // compared.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

} // namespace

// Falls back to refused for Refused and for any value the switch does not list.
AuthError LocalAuthService::keyringFailure()
{
    switch (m_store.problem()) {
    case SecretStore::Problem::NoService:
        return AuthError::keychainFailed(AuthError::Keyring::noService);
    case SecretStore::Problem::NoKeyring:
        return AuthError::keychainFailed(AuthError::Keyring::noKeyring);
    case SecretStore::Problem::Locked:
        return AuthError::keychainFailed(AuthError::Keyring::locked);
    case SecretStore::Problem::Refused:
        break;
    }
    return AuthError::keychainFailed(AuthError::Keyring::refused);
}

// ---- StoredCredentials ----

QJsonObject LocalAuthService::StoredCredentials::toJson() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("company"), company},
        {QStringLiteral("username"), username},
        {QStringLiteral("salt"), JsonCodec<QByteArray>::encode(salt)},
        {QStringLiteral("hash"), JsonCodec<QByteArray>::encode(hash)},
    };
}

// Compact output has no whitespace; fromJsonBytes reads it back into an equal record.
QByteArray LocalAuthService::StoredCredentials::toJsonBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<LocalAuthService::StoredCredentials>
LocalAuthService::StoredCredentials::fromJson(const QJsonObject &object)
{
    // Every key is required; a record that fails anywhere is no record.
    try {
        const JsonReader r(object);
        return StoredCredentials{r.require<QString>(u"name"), r.require<QString>(u"company"),
                                 r.require<QString>(u"username"), r.require<QByteArray>(u"salt"),
                                 r.require<QByteArray>(u"hash")};
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

std::optional<LocalAuthService::StoredCredentials>
LocalAuthService::StoredCredentials::fromJsonBytes(const QByteArray &bytes)
{
    // Text that does not parse, or a JSON array at the top, gives no record; key and type checks
    // follow in fromJson.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

// ---- LocalAuthService ----

LocalAuthService::LocalAuthService(SecretStore &store, std::unique_ptr<BiometricAuthenticator> biometrics,
                                   RandomSource random)
    : m_store(store), m_biometrics(std::move(biometrics)),
      m_random(random ? std::move(random) : RandomSource(systemRandom))
{
}

// Blocks until every lookup still running on a worker has returned, so none is reading the store
// after the service is gone.
LocalAuthService::~LocalAuthService()
{
    for (QFuture<SecretStore::ReadResult> &lookup : m_lookups)
        lookup.waitForFinished();
}

QByteArray LocalAuthService::hashPassword(const QString &password, const QByteArray &salt)
{
    // For a password "pw" and the 32-byte salt, the HMAC key is 34 bytes; the salt is also the
    // message of the first round.
    const QByteArray key = password.toUtf8() + salt;
    unsigned char block[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const auto *keyData = reinterpret_cast<const unsigned char *>(key.constData());
    // HMAC returns null on failure; this is reported as a record that could not be made.
    if (!HMAC(EVP_sha256(), keyData, key.size(), reinterpret_cast<const unsigned char *>(salt.constData()),
              static_cast<std::size_t>(salt.size()), block, &length))
        throw AuthError::keychainFailed(AuthError::Keyring::recordNotMade);
    // Starts at 1 because the HMAC above is block one: with hashIterations 10000 the loop adds
    // 9999 more.
    for (int i = 1; i < hashIterations; ++i) {
        unsigned char next[EVP_MAX_MD_SIZE];
        unsigned int nextLength = 0;
        if (!HMAC(EVP_sha256(), keyData, key.size(), block, length, next, &nextLength))
            throw AuthError::keychainFailed(AuthError::Keyring::recordNotMade);
        // For SHA-256, nextLength is 32 on every round, so block never holds more than
        // EVP_MAX_MD_SIZE bytes.
        std::copy(next, next + nextLength, block);
        length = nextLength;
    }
    QByteArray result(reinterpret_cast<const char *>(block), static_cast<int>(length));
    // The result is copied out first; only then is the stack buffer wiped.
    OPENSSL_cleanse(block, sizeof block);
    return result;
}

QString LocalAuthService::formatRecoveryKey(const QByteArray &key)
{
    // Ten key bytes give 20 hex digits and four groups, e.g. "0123456789ABCDEF0123" becomes
    // "01234-56789-ABCDE-F0123"; a length that is not a multiple of five leaves a shorter last
    // group.
    const QString hex = QString::fromLatin1(key.toHex()).toUpper();
    QStringList groups;
    for (int i = 0; i < hex.size(); i += 5)
        groups.append(hex.mid(i, 5));
    return groups.join(QLatin1Char('-'));
}

QByteArray LocalAuthService::randomBytes(int size)
{
    // Zero-filled first; callers pass saltLength or recoveryKeyLength.
    QByteArray bytes(size, '\0');
    // No salt or key is ever made from bytes the generator did not fill.
    if (!m_random(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<std::size_t>(size)))
        throw AuthError::keychainFailed(AuthError::Keyring::recordNotMade);
    return bytes;
}

SecretStore::ReadResult LocalAuthService::readMovingToSynchronizable(SecretStore &store)
{
    SecretStore::ReadResult found = store.read(credentialsAccount);
    // As saveCredentialsData(): the new item first, the older copies only
    // once it is in place.
    if (found.ok() && !found.synchronizable && store.write(credentialsAccount, found.data))
        store.removeNonSynchronizable(credentialsAccount);
    // What was read is returned even when the move failed, so the older item is still used.
    return found;
}

// outcome is set on every path: Unavailable gives Unreachable, any other failed read or a record
// that does not parse gives Missing.
std::optional<LocalAuthService::StoredCredentials> LocalAuthService::readCredentials(Lookup &outcome)
{
    const SecretStore::ReadResult found = readMovingToSynchronizable(m_store);
    if (found.status == SecretStore::Status::Unavailable) {
        outcome = Lookup::Unreachable;
        return std::nullopt;
    }
    if (!found.ok()) {
        outcome = Lookup::Missing;
        return std::nullopt;
    }
    auto record = StoredCredentials::fromJsonBytes(found.data);
    outcome = record ? Lookup::Found : Lookup::Missing;
    return record;
}

std::optional<LocalAuthService::StoredCredentials> LocalAuthService::loadCredentials()
{
    Lookup outcome{};
    return readCredentials(outcome);
}

// Only an unreachable keyring becomes keyringFailure; an unparsable record counts as no account.
LocalAuthService::StoredCredentials LocalAuthService::requireCredentials()
{
    Lookup outcome{};
    auto record = readCredentials(outcome);
    if (record)
        return *record;
    if (outcome == Lookup::Unreachable)
        throw keyringFailure();
    throw AuthError::noAccount();
}

bool LocalAuthService::keyringReachable()
{
    // A plain read without the move; NotFound still counts as reachable.
    return m_store.read(credentialsAccount).status != SecretStore::Status::Unavailable;
}

bool LocalAuthService::hasAccount()
{
    // False both when there is no account and when the keyring cannot be reached.
    return loadCredentials().has_value();
}

QCoro::Task<AuthService::AccountPresence> LocalAuthService::lookUpAccount()
{
    // Finished lookups are dropped so the list does not grow over repeated calls.
    m_lookups.removeIf([](const QFuture<SecretStore::ReadResult> &lookup) { return lookup.isFinished(); });
    // The lambda captures the store alone, not this, so the worker never touches the service
    // itself.
    SecretStore &store = m_store;
    QFuture<SecretStore::ReadResult> reading =
        QtConcurrent::run([&store] { return readMovingToSynchronizable(store); });
    m_lookups.append(reading);
    // Only the answer is used after the wait: the service may be gone by then.
    const SecretStore::ReadResult found = co_await reading;
    if (found.status == SecretStore::Status::Unavailable)
        co_return AccountPresence::keyringUnreachable;
    // A readable item whose record does not parse is reported as missing.
    if (found.ok() && StoredCredentials::fromJsonBytes(found.data))
        co_return AccountPresence::found;
    co_return AccountPresence::missing;
}

QString LocalAuthService::storedUsername()
{
    const auto record = loadCredentials();
    return record ? record->username : QString();
}

QCoro::Task<void> LocalAuthService::signIn(QString username, QString password)
{
    const StoredCredentials record = requireCredentials();
    // Usernames match regardless of case: "Ana" signs in as "ANA".
    if (record.username.toLower() != username.toLower())
        throw AuthError::invalidCredentials();
    // A wrong username and a wrong password throw the same error, so the caller cannot tell which
    // was wrong.
    if (!constantTimeEqual(hashPassword(password, record.salt), record.hash))
        throw AuthError::invalidCredentials();
    co_return;
}

QCoro::Task<AccountCreation> LocalAuthService::createAccount(QString name, QString company, QString username,
                                                             QString password)
{
    // Every random byte is drawn before anything is stored, so a failing
    // generator leaves the keyring as it was.
    const QByteArray salt = randomBytes(saltLength);
    const QByteArray recoveryKey = randomBytes(recoveryKeyLength);
    // The hash is computed before the keyring is touched; hashPassword may throw too.
    const StoredCredentials record{name, company, username, salt, hashPassword(password, salt)};

    // Kept so the previous account can be put back if the recovery key cannot be stored.
    const SecretStore::ReadResult previous = m_store.read(credentialsAccount);
    // Throws on a refused write before any recovery key is stored.
    saveCredentialsData(record.toJsonBytes());
    try {
        storeRecoveryKey(recoveryKey);
    } catch (const AuthError &) {
        // A new account without its recovery key is not created: put back
        // the account that was there before (or none).
        if (previous.ok())
            m_store.write(credentialsAccount, previous.data);
        else if (previous.status == SecretStore::Status::NotFound)
            m_store.remove(credentialsAccount);
        // When the earlier read failed for a reason other than NotFound, the new record is left as
        // written; the original error is rethrown in every case.
        throw;
    }
    // Everything but the owner's name and company starts at its default.
    AccountCreation created;
    created.settings.name = name;
    created.settings.company = company;
    // Only the display form leaves the service; the store keeps the raw bytes.
    created.recoveryKey = formatRecoveryKey(recoveryKey);
    co_return created;
}

void LocalAuthService::changePassword(const QString &current, const QString &newPassword)
{
    const StoredCredentials record = requireCredentials();
    if (!constantTimeEqual(hashPassword(current, record.salt), record.hash))
        throw AuthError::invalidCredentials();
    // A fresh salt is drawn, so the stored hash changes even when the new password equals the old.
    storeNewPassword(record, newPassword);
}

void LocalAuthService::resetPassword(const QString &recoveryKey, const QString &newPassword)
{
    // The recovery key is checked before the account, so with no key stored this throws
    // invalidRecoveryCode even when no account exists; the key itself stays the same after the
    // reset.
    if (!verifyRecoveryKey(recoveryKey))
        throw AuthError::invalidRecoveryCode();
    storeNewPassword(requireCredentials(), newPassword);
}

void LocalAuthService::storeNewPassword(const StoredCredentials &account, const QString &password)
{
    // Name, company and username are kept; only salt and hash are replaced.
    StoredCredentials record = account;
    record.salt = randomBytes(saltLength);
    record.hash = hashPassword(password, record.salt);
    saveCredentialsData(record.toJsonBytes());
}

std::optional<QByteArray> LocalAuthService::exportCredentialsData()
{
    // Returns the stored bytes as they are, with no parsing and no move to a synchronizable item.
    const SecretStore::ReadResult found = m_store.read(credentialsAccount);
    if (!found.ok())
        return std::nullopt;
    return found.data;
}

void LocalAuthService::saveCredentialsData(const QByteArray &data)
{
    // Store the new item first; older copies go only once it is in place, so
    // a refused write never leaves the machine without an account.
    if (!m_store.write(credentialsAccount, data))
        throw keyringFailure();
    m_store.removeNonSynchronizable(credentialsAccount);
}

void LocalAuthService::storeRecoveryKey(const QByteArray &key)
{
    // Stores the raw key bytes, not the grouped display form.
    if (!m_store.write(recoveryKeyAccount, key))
        throw keyringFailure();
    m_store.removeNonSynchronizable(recoveryKeyAccount);
}

QString LocalAuthService::generateRecoveryKey()
{
    const QByteArray key = randomBytes(recoveryKeyLength);
    // Replaces any earlier key, whose display form no longer verifies.
    storeRecoveryKey(key);
    return formatRecoveryKey(key);
}

std::optional<QByteArray> LocalAuthService::storedRecoveryKey()
{
    const SecretStore::ReadResult found = m_store.read(recoveryKeyAccount);
    if (!found.ok())
        return std::nullopt;
    return found.data;
}

bool LocalAuthService::verifyRecoveryKey(const QString &key)
{
    const auto stored = storedRecoveryKey();
    if (!stored)
        return false;
    // For ten stored bytes, expected is 20 upper-case hex digits.
    const QByteArray expected = stored->toHex().toUpper();
    // Case, grouping and separators do not matter; anything that is not a
    // hex digit is dropped, not corrected.
    QByteArray typed;
    // "abcde-12345" becomes "ABCDE12345"; spaces, dashes and non-Latin characters are skipped.
    for (const QChar c : key.toUpper()) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            typed.append(static_cast<char>(c.unicode()));
    }
    return constantTimeEqual(typed, expected);
}

void LocalAuthService::deleteAllKeychainItems()
{
    // Both removals are tried even when the first fails; a failure of either throws.
    const bool credentials = m_store.remove(credentialsAccount);
    const bool recovery = m_store.remove(recoveryKeyAccount);
    if (!credentials || !recovery)
        throw keyringFailure();
}

bool LocalAuthService::biometricAvailable()
{
    // True only for Available; NotEnrolled and NotPermitted count as unavailable.
    return m_biometrics && m_biometrics->availability() == BiometricAuthenticator::Availability::Available;
}

QString LocalAuthService::biometricLabel()
{
    // The method is named as soon as its hardware is there, also before a
    // print is enrolled: the setup help then tells how to enrol one.
    if (!m_biometrics || m_biometrics->availability() == BiometricAuthenticator::Availability::NotAvailable)
        return BiometricAuthenticator::defaultLabel;
    // NotEnrolled and NotPermitted also get the authenticator's own label.
    return m_biometrics->label();
}

QCoro::Task<void> LocalAuthService::refreshBiometrics()
{
    // Does nothing without an authenticator; the refreshed availability is not used here.
    if (m_biometrics)
        co_await m_biometrics->refreshAvailability();
}

QCoro::Task<void> LocalAuthService::unlockWithBiometrics()
{
    // No biometric prompt appears unless an account is found; otherwise noAccount or a keyring
    // failure is thrown first.
    requireCredentials();
    if (!m_biometrics)
        throw AuthError::biometricNotAvailable();
    // Awaited into a variable: GCC 12 mishandles a co_await in a switch condition.
    const BiometricAuthenticator::Availability availability = co_await m_biometrics->refreshAvailability();
    switch (availability) {
    case BiometricAuthenticator::Availability::NotEnrolled:
        throw AuthError::biometricNotEnrolled();
    case BiometricAuthenticator::Availability::NotAvailable:
        throw AuthError::biometricNotAvailable();
    case BiometricAuthenticator::Availability::NotPermitted:
        throw AuthError::biometricNotPermitted();
    case BiometricAuthenticator::Availability::Available:
        break;
    }
    // Reached only when availability is Available; the prompt shows biometricReason.
    co_await m_biometrics->authenticate(biometricReason);
}

void LocalAuthService::cancelBiometricUnlock()
{
    // Without an authenticator there is no unlock to cancel.
    if (m_biometrics)
        m_biometrics->cancel();
}

} // namespace kestova
