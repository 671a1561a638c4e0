/*
 * Tests LocalAuthService's account storage in a SecretStore: the password hash chain, the JSON
 * credentials record, the error texts, the recovery key format and check, and the full create,
 * sign-in, change and reset flow. The parameterised suite runs each TEST_P twice, once over an
 * InMemorySecretStore and once over the Secret Service through LibsecretSecretStore. A
 * RefusingStore sits in between, so a test can make writes of one account fail. Tests that rebuild
 * the service with a fixed or failing random generator pass backing() directly, so they bypass the
 * refusing wrapper.
 */
#include "AuthTestSupport.h"

#include "kestova/services/BiometricAuthenticator.h"
#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/services/SecretStore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>

using namespace kestova;
using namespace kestova::test;
using Code = AuthError::Code;

namespace {

// These are the two store accounts the service writes, one for the JSON record and one for the raw
// recovery key. TearDown removes both from the real keyring.
const QString credentials = LocalAuthService::credentialsAccount;
const QString recovery = LocalAuthService::recoveryKeyAccount;

// Bytes count up from start and wrap through char, for example counting(3, 100) gives 100, 101,
// 102. This gives fixed, distinct salts and hashes.
QByteArray counting(int size, int start = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(start + i);
    return bytes;
}

// A store that refuses writes of one account, as a keyring that rejects an
// item would; everything else goes to the wrapped store.
class RefusingStore final : public SecretStore {
public:
    explicit RefusingStore(SecretStore &inner) : m_inner(inner) {}
    // Names the one account whose writes fail. Reads and removals of every account always pass
    // through.
    QString refuse;
    ReadResult read(const QString &a) override { return m_inner.read(a); }
    bool write(const QString &a, const QByteArray &d) override
    {
        return a == refuse ? false : m_inner.write(a, d);
    }
    bool removeNonSynchronizable(const QString &a) override { return m_inner.removeNonSynchronizable(a); }
    bool remove(const QString &a) override { return m_inner.remove(a); }

private:
    SecretStore &m_inner;
};

// Each test gets the account service over a fresh store: in memory, or the
// real keyring under a service name of its own (test processes run side by
// side in one keyring).
class AuthServiceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        memory = std::make_unique<InMemorySecretStore>();
        // The parameter picks the store: true uses the real keyring, false uses the in-memory
        // store.
        if (GetParam()) {
            // The lock is taken before the keyring store is built. Because it is declared after
            // keyring, it is destroyed first, after TearDown has removed the items.
            keyringTurn = std::make_unique<test::SecretServiceLock>();
            // The process id plus a counter give each test in each process its own service name,
            // for example pid 4100 and the third test end in .4100.3.
            static int counter = 0;
            keyring =
                std::make_unique<LibsecretSecretStore>(QStringLiteral("com.orvanta.smbfs.test.auth.%1.%2")
                                                           .arg(QCoreApplication::applicationPid())
                                                           .arg(++counter));
            // Unavailable means there is no reachable Secret Service, and the real-keyring run
            // stops here.
            ASSERT_NE(keyring->read(credentials).status, SecretStore::Status::Unavailable)
                << "needs an unlocked Secret Service (run through scripts/test)";
        }
        // Writes always go through the wrapper first, so setting refuse later takes effect on this
        // service.
        refusing = std::make_unique<RefusingStore>(backing());
        auth = std::make_unique<LocalAuthService>(*refusing);
    }
    // Only the keyring needs cleanup, because the in-memory store is destroyed with the fixture.
    void TearDown() override
    {
        if (keyring) {
            keyring->remove(credentials);
            keyring->remove(recovery);
        }
    }

    SecretStore &backing() { return keyring ? static_cast<SecretStore &>(*keyring) : *memory; }
    // Puts a non-synchronizable item in whichever store this run uses.
    void putLocalOnly(const QString &account, const QByteArray &data)
    {
        if (keyring)
            ASSERT_TRUE(keyring->writeNonSynchronizable(account, data));
        else
            memory->putLocalOnly(account, data);
    }

    // The mixed-case username and the password with spaces are what the later case and whitespace
    // checks compare against.
    AccountCreation create(const QString &username = QStringLiteral("Ana.Lopez"),
                           const QString &password = QStringLiteral("Correct Horse 1"))
    {
        return valueOf(auth->createAccount(QStringLiteral("Ana López"), QStringLiteral("Lopez Studio"),
                                           username, password));
    }
    // An empty result means the sign-in succeeded.
    std::optional<AuthError> signIn(const QString &username, const QString &password)
    {
        return errorOf(auth->signIn(username, password));
    }

    // Reverse destruction removes auth before refusing, and refusing before the store it wraps, so
    // each reference stays valid while its holder exists.
    std::unique_ptr<InMemorySecretStore> memory;
    std::unique_ptr<LibsecretSecretStore> keyring;
    std::unique_ptr<test::SecretServiceLock> keyringTurn; // released after TearDown
    std::unique_ptr<RefusingStore> refusing;
    std::unique_ptr<LocalAuthService> auth;
};

// Four dash-separated groups of five upper-case hex digits, which is 20 digits or 10 bytes,
// matching the stored key size checked below.
const QRegularExpression displayForm(QStringLiteral("^[0-9A-F]{5}(-[0-9A-F]{5}){3}$"));

} // namespace

// The key is the UTF-8 password followed by the salt. The first block is HMAC(key, salt), and each
// of the next 9 999 steps takes the HMAC of the previous block, 10 000 HMACs in all. PBKDF2
// differs on both points: it keys HMAC with the password alone and XORs all the blocks of a
// salt-plus-counter chain.
TEST(PasswordHash, IsTheTenThousandStepHmacChainNotPbkdf2)
{
    const QByteArray salt = counting(32);
    const QString password = QStringLiteral("correct horse battery");
    const QByteArray hash = LocalAuthService::hashPassword(password, salt);
    EXPECT_EQ(hash.toHex(), "2b8946cf744c970c8d02ac276b5bf123fd2090865bdbfa34f23bf4168e231f20");

    // The same chain built with another HMAC implementation.
    const QByteArray key = password.toUtf8() + salt;
    // QMessageAuthenticationCode::hash takes the message first and the key second, so this
    // computes HMAC keyed by password plus salt over the salt.
    QByteArray block = QMessageAuthenticationCode::hash(salt, key, QCryptographicHash::Sha256);
    for (int i = 1; i < 10000; ++i)
        block = QMessageAuthenticationCode::hash(block, key, QCryptographicHash::Sha256);
    EXPECT_EQ(hash, block);

    QByteArray pbkdf2(32, '\0');
    // 21 is the byte length of "correct horse battery", 7 + 1 + 5 + 1 + 7. PKCS5_PBKDF2_HMAC
    // returns 1 on success.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC("correct horse battery", 21,
                                reinterpret_cast<const unsigned char *>(salt.constData()), 32, 10000,
                                EVP_sha256(), 32, reinterpret_cast<unsigned char *>(pbkdf2.data())),
              1);
    EXPECT_NE(hash, pbkdf2);

    // Password and salt longer than HMAC's 64-byte block: the key is hashed
    // by HMAC's own rule and the result is still the plain chain.
    const QString longPassword = QStringLiteral("pässwörd-") + QString(60, QLatin1Char('x'));
    // "pässwörd-" is 11 UTF-8 bytes, because ä and ö take two each. With 60 x's and the 32-byte
    // salt the key is 103 bytes, over the 64-byte block.
    EXPECT_EQ(LocalAuthService::hashPassword(longPassword, salt).toHex(),
              "7b609047a36ba7f8df70e9941d5a957211776ee7d372c4d10c167d46760fee79");
}

TEST(StoredCredentials, StoresExactlyFiveKeysWithBase64Bytes)
{
    const LocalAuthService::StoredCredentials record{QStringLiteral("Ana"), QStringLiteral("Co"),
                                                     QStringLiteral("ana"), counting(32), counting(32, 100)};
    const QJsonObject json = QJsonDocument::fromJson(record.toJsonBytes()).object();
    // QJsonObject::keys is sorted, so the comparison list is alphabetical rather than in field
    // order.
    EXPECT_EQ(json.keys(), (QStringList{"company", "hash", "name", "salt", "username"}));
    // 32 bytes encode to 11 four-character base64 groups, 44 characters including one padding
    // sign.
    EXPECT_EQ(json.value("salt").toString().size(), 44);
    EXPECT_EQ(json.value("salt").toString(), QString::fromLatin1(counting(32).toBase64()));
    EXPECT_EQ(LocalAuthService::StoredCredentials::fromJsonBytes(record.toJsonBytes()), record);
}

TEST(StoredCredentials, MalformedRecordsAreNoRecord)
{
    const QJsonObject good{{"name", "Ana"},
                           {"company", "Co"},
                           {"username", "ana"},
                           {"salt", QString::fromLatin1(counting(32).toBase64())},
                           {"hash", QString::fromLatin1(counting(32).toBase64())}};
    ASSERT_TRUE(LocalAuthService::StoredCredentials::fromJson(good));
    // For each of the five fields, a missing value, a number and a null must each reject the whole
    // record.
    for (const char *key : {"name", "company", "username", "salt", "hash"}) {
        QJsonObject missing = good;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(LocalAuthService::StoredCredentials::fromJson(missing)) << "without " << key;
        QJsonObject wrongType = good;
        wrongType.insert(QLatin1String(key), 7);
        EXPECT_FALSE(LocalAuthService::StoredCredentials::fromJson(wrongType)) << key << " number";
        QJsonObject null = good;
        null.insert(QLatin1String(key), QJsonValue::Null);
        EXPECT_FALSE(LocalAuthService::StoredCredentials::fromJson(null)) << key << " null";
    }
    QJsonObject badBase64 = good;
    badBase64.insert("hash", "not*base64!");
    EXPECT_FALSE(LocalAuthService::StoredCredentials::fromJson(badBase64));
    // Text that is not JSON, an array, empty bytes and a truncated object must each give no
    // record.
    for (const QByteArray &bytes :
         {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(), QByteArray("{\"name\":\"Ana\"")})
        EXPECT_FALSE(LocalAuthService::StoredCredentials::fromJsonBytes(bytes)) << bytes.constData();
}

TEST(AuthErrorText, EveryCaseHasItsText)
{
    // Keyring failures say what to do, never a numeric code.
    const std::pair<AuthError::Keyring, const char *> keyring[] = {
        {AuthError::Keyring::locked, "The keyring is locked \u2014 unlock it and try again"},
        {AuthError::Keyring::noService,
         "No keyring service is running \u2014 start your desktop\u2019s keyring and try again"},
        {AuthError::Keyring::noKeyring,
         "There is no default keyring \u2014 create one in your keyring manager and try again"},
        {AuthError::Keyring::refused, "The keyring did not store the account \u2014 try again"},
        {AuthError::Keyring::recordNotMade, "The account record could not be prepared \u2014 try again"},
    };
    // Every Keyring reason has its own sentence, checked one pair at a time.
    for (const auto &[why, text] : keyring)
        EXPECT_EQ(AuthError::keychainFailed(why).localizedDescription(), QString::fromUtf8(text));
    EXPECT_EQ(AuthError::biometricFailed("Authentication was cancelled.").localizedDescription(),
              "Authentication was cancelled.");
    EXPECT_EQ(AuthError::noAccount().localizedDescription(),
              "No account found. Please create your workspace first.");
    EXPECT_EQ(AuthError::invalidCredentials().localizedDescription(), "Incorrect username or password.");
    EXPECT_EQ(AuthError::biometricNotAvailable().localizedDescription(), "No fingerprint reader found");
    EXPECT_EQ(
        AuthError::biometricNotEnrolled().localizedDescription(),
        "No fingerprints enrolled. Set one up in Settings \u203A Users \u203A Fingerprint Login (or run "
        "fprintd-enroll) first.");
    EXPECT_EQ(AuthError::invalidRecoveryCode().localizedDescription(), "Incorrect recovery key.");
    EXPECT_EQ(
        AuthError::biometricNotPermitted().localizedDescription(),
        "Your account is not allowed to use the fingerprint reader \u2014 ask your system administrator "
        "to allow fingerprint verification, then try again");
    // what() carries the same text as localizedDescription.
    EXPECT_STREQ(AuthError::noAccount().what(), "No account found. Please create your workspace first.");
}

TEST(RecoveryKeyFormat, GroupsOfFiveUpperCaseHex)
{
    // Ten bytes give 20 upper-case hex digits, cut into four groups of five.
    EXPECT_EQ(LocalAuthService::formatRecoveryKey(QByteArray::fromHex("0a1bff00c3d4e5f60789")),
              "0A1BF-F00C3-D4E5F-60789");
    // A length that is not a multiple of five keeps the rest as a last group.
    EXPECT_EQ(LocalAuthService::formatRecoveryKey(QByteArray::fromHex("0aff")), "0AFF");
    // Three bytes give six digits, so the last group is a single digit.
    EXPECT_EQ(LocalAuthService::formatRecoveryKey(QByteArray::fromHex("0aff12")), "0AFF1-2");
}

TEST_P(AuthServiceTest, NoAccountYet)
{
    EXPECT_FALSE(auth->hasAccount());
    EXPECT_EQ(auth->storedUsername(), "");
    EXPECT_EQ(signIn("ana", "pw")->code(), Code::noAccount);
    EXPECT_EQ(authErrorOf([&] { auth->changePassword("a", "b"); })->code(), Code::noAccount);
    EXPECT_FALSE(auth->exportCredentialsData());
    // Deleting when nothing is stored must complete without an error.
    auth->deleteAllKeychainItems();
}

TEST_P(AuthServiceTest, CreateSignInChangeAndResetThePassword)
{
    const AccountCreation created = create();
    AppSettings expected;
    expected.name = "Ana López";
    expected.company = "Lopez Studio";
    // A new account gets default settings apart from the name and company given.
    EXPECT_EQ(created.settings, expected);
    EXPECT_EQ(created.settings.currency, "USD");
    EXPECT_EQ(created.settings.autoLock, "5 minutes");
    EXPECT_EQ(created.settings.defaultTaxRegion, "US");
    EXPECT_TRUE(displayForm.match(created.recoveryKey).hasMatch()) << created.recoveryKey.toStdString();
    EXPECT_TRUE(auth->hasAccount());
    EXPECT_EQ(auth->storedUsername(), "Ana.Lopez");
    EXPECT_EQ(LocalAuthService::formatRecoveryKey(*auth->storedRecoveryKey()), created.recoveryKey);

    // The keyring holds the record and the raw key, never the password.
    const QByteArray stored = *auth->exportCredentialsData();
    EXPECT_FALSE(stored.contains("Correct Horse"));
    EXPECT_EQ(auth->storedRecoveryKey()->size(), 10);

    // The username matches regardless of letter case, but a trailing space is kept and fails. The
    // password is matched exactly, including case.
    EXPECT_FALSE(signIn("Ana.Lopez", "Correct Horse 1"));
    EXPECT_FALSE(signIn("ana.LOPEZ", "Correct Horse 1"));
    EXPECT_EQ(signIn("Ana.Lopez ", "Correct Horse 1")->code(), Code::invalidCredentials);
    EXPECT_EQ(signIn("Ana.Lopez", "correct horse 1")->code(), Code::invalidCredentials);
    EXPECT_EQ(signIn("someone", "Correct Horse 1")->code(), Code::invalidCredentials);

    EXPECT_EQ(authErrorOf([&] { auth->changePassword("wrong", "New One 2"); })->code(),
              Code::invalidCredentials);
    // Changing the password needs the current one and keeps the username and the recovery key.
    EXPECT_FALSE(authErrorOf([&] { auth->changePassword("Correct Horse 1", "New One 2"); }));
    EXPECT_EQ(signIn("Ana.Lopez", "Correct Horse 1")->code(), Code::invalidCredentials);
    EXPECT_FALSE(signIn("Ana.Lopez", "New One 2"));
    EXPECT_EQ(auth->storedUsername(), "Ana.Lopez");
    EXPECT_TRUE(auth->verifyRecoveryKey(created.recoveryKey));

    // Forgotten password: the recovery key sets a new one and stays valid.
    EXPECT_EQ(authErrorOf([&] { auth->resetPassword("00000-00000-00000-00000", "x"); })->code(),
              Code::invalidRecoveryCode);
    // The failed reset changed nothing, so the previous password still works.
    EXPECT_FALSE(signIn("Ana.Lopez", "New One 2"));
    // The recovery key is accepted in lower case and sets the password. The key stays valid
    // afterwards.
    EXPECT_FALSE(authErrorOf([&] { auth->resetPassword(created.recoveryKey.toLower(), "Third 3"); }));
    EXPECT_EQ(signIn("Ana.Lopez", "New One 2")->code(), Code::invalidCredentials);
    EXPECT_FALSE(signIn("ana.lopez", "Third 3"));
    EXPECT_TRUE(auth->verifyRecoveryKey(created.recoveryKey));

    // Deleting removes both the record and the raw key, so the old recovery key no longer
    // verifies.
    auth->deleteAllKeychainItems();
    EXPECT_FALSE(auth->hasAccount());
    EXPECT_FALSE(auth->storedRecoveryKey());
    EXPECT_FALSE(auth->verifyRecoveryKey(created.recoveryKey));
}

TEST_P(AuthServiceTest, EveryCreationDrawsNewSaltHashAndRecoveryKey)
{
    const AccountCreation first = create();
    const auto firstRecord = auth->loadCredentials();
    const AccountCreation second = create();
    const auto secondRecord = auth->loadCredentials();
    ASSERT_TRUE(firstRecord && secondRecord);
    // Both the salt and the hash are 32 bytes.
    EXPECT_EQ(firstRecord->salt.size(), 32);
    EXPECT_EQ(firstRecord->hash.size(), 32);
    EXPECT_NE(firstRecord->salt, secondRecord->salt);
    EXPECT_NE(firstRecord->hash, secondRecord->hash);
    EXPECT_NE(first.recoveryKey, second.recoveryKey);
    // The second creation replaced the first account and its key.
    EXPECT_FALSE(auth->verifyRecoveryKey(first.recoveryKey));
    EXPECT_TRUE(auth->verifyRecoveryKey(second.recoveryKey));
}

TEST_P(AuthServiceTest, RecoveryKeyIsCheckedIgnoringCaseAndSeparatorsOnly)
{
    // A known key with zeros in it, from a fixed generator.
    auth = std::make_unique<LocalAuthService>(backing(), nullptr, [](unsigned char *out, std::size_t n) {
        // Fills any requested length by repeating these 10 bytes, so the key created below is
        // always the same.
        const QByteArray key = QByteArray::fromHex("0a1bff00c3d4e5f60789");
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(key[static_cast<int>(i % 10)]);
        return true;
    });
    // Before any account exists no key is stored, so even the right text fails.
    EXPECT_FALSE(auth->verifyRecoveryKey(""));
    EXPECT_FALSE(auth->verifyRecoveryKey("0A1BF-F00C3-D4E5F-60789"));
    EXPECT_EQ(create().recoveryKey, "0A1BF-F00C3-D4E5F-60789");

    struct Case {
        const char *typed;
        bool accepted;
    };
    // Spaces, dashes, an en dash, a slash and dots are ignored, as are surrounding spaces. An
    // extra digit, a missing digit, the letter O in place of zero and a changed last digit must
    // each fail.
    const Case cases[] = {
        {"0A1BF-F00C3-D4E5F-60789", true},   {"0a1bf-f00c3-d4e5f-60789", true},
        {"0A1BFF00C3D4E5F60789", true},      {"0A1BF F00C3 D4E5F 60789", true},
        {" 0a1bf–f00c3/d4e5f.60789 ", true}, {"0A1BF-F00C3-D4E5F-607890", false},
        {"0A1BF-F00C3-D4E5F-6078", false},   {"OA1BF-F00C3-D4E5F-60789", false},
        {"0A1BF-F00C3-D4E5F-60788", false},  {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(auth->verifyRecoveryKey(QString::fromUtf8(c.typed)), c.accepted) << c.typed;
}

TEST_P(AuthServiceTest, ResetChecksTheKeyBeforeTheAccount)
{
    // An empty key fails the key check before the missing account is noticed.
    EXPECT_EQ(authErrorOf([&] { auth->resetPassword("", "pw"); })->code(), Code::invalidRecoveryCode);
    // A key without an account (the record was removed or is unreadable).
    const QString key = auth->generateRecoveryKey();
    // generateRecoveryKey stores a key with no record beside it. The key passes its check, and
    // only then does the missing account fail.
    EXPECT_EQ(authErrorOf([&] { auth->resetPassword(key, "pw"); })->code(), Code::noAccount);
}

TEST_P(AuthServiceTest, MalformedRecordsReadAsNoAccount)
{
    create();
    const QByteArray good = *auth->exportCredentialsData();
    QJsonObject withoutHash = QJsonDocument::fromJson(good).object();
    withoutHash.remove("hash");
    // One record lacks the hash and the other is not JSON at all.
    for (const QByteArray &bytes :
         {QJsonDocument(withoutHash).toJson(QJsonDocument::Compact), QByteArray("garbage")}) {
        // The raw bytes are stored as given (a backup may carry anything).
        EXPECT_FALSE(authErrorOf([&] { auth->saveCredentialsData(bytes); }));
        // Export returns exactly the saved bytes, even though they form no account.
        EXPECT_EQ(auth->exportCredentialsData(), bytes);
        EXPECT_FALSE(auth->hasAccount());
        EXPECT_EQ(auth->storedUsername(), "");
        EXPECT_EQ(signIn("Ana.Lopez", "Correct Horse 1")->code(), Code::noAccount);
        EXPECT_EQ(authErrorOf([&] { auth->changePassword("Correct Horse 1", "x"); })->code(),
                  Code::noAccount);
    }
    // Restoring the exported record brings the account back.
    auth->saveCredentialsData(good);
    // Saving the good bytes back makes sign-in with the original password succeed again.
    EXPECT_FALSE(signIn("Ana.Lopez", "Correct Horse 1"));
}

TEST_P(AuthServiceTest, AnItemKeptOnlyOnThisMachineIsMovedToASynchronizableOne)
{
    create();
    const QByteArray record = *auth->exportCredentialsData();
    backing().remove(credentials);
    putLocalOnly(credentials, record);
    // Setup check: the record now exists only as a non-synchronizable item.
    ASSERT_FALSE(backing().read(credentials).synchronizable);
    // hasAccount itself moves the local-only item into a synchronizable one with the same bytes.
    EXPECT_TRUE(auth->hasAccount());
    const auto now = backing().read(credentials);
    EXPECT_TRUE(now.ok() && now.synchronizable);
    EXPECT_EQ(now.data, record);
    // Only the synchronizable copy is left.
    ASSERT_TRUE(backing().write(credentials, "other"));
    // A normal write replaces the data that a read returns.
    EXPECT_EQ(backing().read(credentials).data, "other");
}

TEST_P(AuthServiceTest, RefusedWritesAreReportedAndKeepWhatWasThere)
{
    create();
    const QByteArray before = *auth->exportCredentialsData();
    const QByteArray keyBefore = *auth->storedRecoveryKey();

    refusing->refuse = credentials;
    // An error is reported even for a payload that is not a full record, and its reason is
    // refused.
    auto error = authErrorOf([&] { auth->saveCredentialsData("{}"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Code::keychainFailed);
    EXPECT_EQ(error->keyring(), AuthError::Keyring::refused);
    EXPECT_EQ(authErrorOf([&] { auth->changePassword("Correct Horse 1", "New 2"); })->code(),
              Code::keychainFailed);
    EXPECT_EQ(authErrorOf([&] { create("bo", "pw"); })->code(), Code::keychainFailed);
    // After every refused write, the stored record and the key are byte for byte what they were
    // before.
    EXPECT_EQ(*auth->exportCredentialsData(), before);
    EXPECT_EQ(*auth->storedRecoveryKey(), keyBefore);

    // The recovery key cannot be stored: creation fails and the previous
    // account, with its key, is what remains.
    refusing->refuse = recovery;
    // With the key account refused, generating a key fails, and so does creation, because it must
    // store a new key.
    EXPECT_EQ(authErrorOf([&] { auth->generateRecoveryKey(); })->code(), Code::keychainFailed);
    EXPECT_EQ(authErrorOf([&] { create("bo", "pw"); })->code(), Code::keychainFailed);
    EXPECT_EQ(*auth->exportCredentialsData(), before);
    EXPECT_EQ(*auth->storedRecoveryKey(), keyBefore);
    // The previous account still signs in with its password.
    EXPECT_FALSE(signIn("Ana.Lopez", "Correct Horse 1"));

    // Without a previous account none is left behind.
    auth->deleteAllKeychainItems();
    // With no earlier account, a creation whose key cannot be stored leaves no account behind.
    EXPECT_EQ(authErrorOf([&] { create("bo", "pw"); })->code(), Code::keychainFailed);
    EXPECT_FALSE(auth->hasAccount());
}

TEST_P(AuthServiceTest, AFailedRandomGeneratorStopsBeforeAnythingIsStored)
{
    create();
    const QByteArray before = *auth->exportCredentialsData();
    auth = std::make_unique<LocalAuthService>(backing(), nullptr,
                                              [](unsigned char *, std::size_t) { return false; });
    // Creating, changing the password and generating a key all need random bytes, and each fails
    // with recordNotMade when the generator reports failure.
    for (auto operation : std::initializer_list<std::function<void()>>{
             [&] { create("bo", "pw"); },
             [&] { auth->changePassword("Correct Horse 1", "New 2"); },
             [&] { auth->generateRecoveryKey(); },
         }) {
        const auto error = authErrorOf(operation);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->keyring(), AuthError::Keyring::recordNotMade);
    }
    // Nothing was written: the earlier record and password still stand.
    EXPECT_EQ(*auth->exportCredentialsData(), before);
    EXPECT_FALSE(signIn("Ana.Lopez", "Correct Horse 1"));
}

TEST(AuthServiceKeyring, AnUnreachableKeyringIsNotReportedAsNoAccount)
{
    InMemorySecretStore store;
    LocalAuthService auth(store);
    valueOf(auth.createAccount("Ana", "Co", "ana", "pw"));
    store.setUnavailable(true);
    // When the store is unreachable, hasAccount is false, but sign-in reports a locked keyring
    // instead of noAccount.
    EXPECT_FALSE(auth.hasAccount());
    EXPECT_EQ(errorOf(auth.signIn("ana", "pw"))->code(), Code::keychainFailed);
    EXPECT_EQ(errorOf(auth.signIn("ana", "pw"))->keyring(), AuthError::Keyring::locked);
    EXPECT_EQ(authErrorOf([&] { auth.changePassword("pw", "x"); })->code(), Code::keychainFailed);
    EXPECT_EQ(errorOf(auth.unlockWithBiometrics())->code(), Code::keychainFailed);
    store.setUnavailable(false);
    // Once the store is reachable again, the same account signs in without re-creation.
    EXPECT_FALSE(errorOf(auth.signIn("ana", "pw")));
}

TEST_P(AuthServiceTest, WithoutABiometricCheckBiometricsAreUnavailable)
{
    EXPECT_EQ(auth->biometricLabel(), "Biometrics");
    EXPECT_FALSE(auth->biometricAvailable());
    // The account check comes first: noAccount before creation, then biometricNotAvailable once an
    // account exists.
    EXPECT_EQ(errorOf(auth->unlockWithBiometrics())->code(), Code::noAccount);
    create();
    EXPECT_EQ(errorOf(auth->unlockWithBiometrics())->code(), Code::biometricNotAvailable);
}

// The parameter names the runs InMemory and RealKeyring in test output.
INSTANTIATE_TEST_SUITE_P(Stores, AuthServiceTest, ::testing::Values(false, true), [](const auto &info) {
    return std::string(info.param ? "RealKeyring" : "InMemory");
});
