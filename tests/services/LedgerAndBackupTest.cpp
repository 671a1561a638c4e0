/*
 * Checks how EncryptedFilePersistence stores a ledger (AppData) sealed with a key kept in a
 * SecretStore: saves, loads, the sync-folder copy, password backups and the reports of failed
 * writes. Saves are queued, so each check waits for the queue before it reads a file. LedgerFile
 * gives each test a fresh persistence object with an in-memory secret store, a ManualClock and no
 * sync settings or local file left over from earlier tests. LedgerWrites adds a report hook, so a
 * test can see whether each save succeeded. Ledgers are compared by encode(), since the lines read
 * back do not keep their ids.
 */
#include "kestova/services/BackupBundle.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/LedgerCipher.h"
#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/SecretStore.h"

#include "common/FileContents.h"
#include "common/LedgerFixtures.h"
#include "common/TestSupport.h"
#include "common/WriteFailures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>

using namespace kestova;

namespace {

// Invoice lines get fresh ids on every read (they are not stored), so
// ledgers are compared by their stored form.
AppData smallLedger(const QString &name = QStringLiteral("Avery"))
{
    // The name and one merchant category are set on top of the generated ledger, so the stored
    // form carries both and a test can tell two ledgers apart by name.
    AppData data = test::generateLedger(25);
    data.settings.name = name;
    data.merchantCategories.insert(QStringLiteral("blue bottle"), QStringLiteral("Office"));
    return data;
}

// Fixture for tests that need a persistence object with an in-memory keyring and a clean local
// ledger path.
class LedgerFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QSettings keeps its values between tests, so the sync switch, sync folder and local-copy
        // flag are cleared; each test then starts with saves going only to the local file.
        QSettings settings;
        settings.remove(EncryptedFilePersistence::syncEnabledKey);
        settings.remove(EncryptedFilePersistence::syncFolderKey);
        settings.remove(EncryptedFilePersistence::localCopyInUseKey);
        secrets = std::make_shared<InMemorySecretStore>();
        persistence = std::make_unique<EncryptedFilePersistence>(secrets, &clock);
        // Removes any ledger an earlier test left at the local path, so the first load finds
        // nothing.
        QFile::remove(persistence->localLedgerURL());
    }
    // Destroys the persistence object while the clock and secret store it was given still exist.
    void TearDown() override { persistence.reset(); }
    QString localFile() const { return persistence->localLedgerURL(); }
    void saveAndWait(const AppData &data)
    {
        // save only queues the write; waiting makes sure the file on disk reflects this save
        // before the test reads it.
        persistence->save(data);
        persistence->waitForQueuedSaves();
    }

    ManualClock clock;
    std::shared_ptr<InMemorySecretStore> secrets;
    std::unique_ptr<EncryptedFilePersistence> persistence;
};

// The ledger file with every save outcome collected.
class LedgerWrites : public LedgerFile {
protected:
    void SetUp() override
    {
        LedgerFile::SetUp();
        // The hook receives nullopt for a save that succeeded and an error text for one that
        // failed, so outcomes grows by one entry per finished save.
        persistence->setSaveReport(
            [this](const std::optional<QString> &failure) { outcomes.append(failure); });
        // Clears the copy of a replaced local ledger from earlier runs, so the replacement test
        // starts without one.
        QFile::remove(localFile() + EncryptedFilePersistence::replacedLedgerSuffix);
    }
    // Saves and waits for the outcome.
    std::optional<QString> saveAndReport(const AppData &data)
    {
        const qsizetype before = outcomes.size();
        saveAndWait(data);
        // The report can arrive after the queue has drained, so the test spins until exactly one
        // new outcome is there.
        EXPECT_TRUE(test::spinUntil([&] { return outcomes.size() == before + 1; }));
        // If no report came, the text "no report" is returned, so a missing report reads as a
        // failure and not as success.
        return outcomes.value(before, QStringLiteral("no report"));
    }
    static AppData oneTransaction(const QString &merchant)
    {
        AppData data = AppData::empty();
        Transaction t;
        t.id = QStringLiteral("t-1");
        t.merchant = merchant;
        t.amount = -12.5;
        data.txns.append(t);
        return data;
    }
    static void replaceFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // A failed open ends only this helper, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QList<std::optional<QString>> outcomes;
};

} // namespace

TEST(LedgerThroughTheKeyring, RoundTripsThroughTheRealKeyringAndTheFile)
{
    // Holds the shared keyring turn, so tests using the real Secret Service do not run against it
    // at the same time.
    test::SecretServiceLock keyringTurn;
    QSettings().remove(EncryptedFilePersistence::syncEnabledKey);
    auto keyring = std::make_shared<LibsecretSecretStore>(
        QStringLiteral("com.orvanta.smbfs.test.ledger.%1").arg(QCoreApplication::applicationPid()));
    // Starts with no ledger key, so the writer must create one.
    keyring->remove(EncryptedFilePersistence::ledgerKeyAccount);
    const AppData data = smallLedger();
    {
        EncryptedFilePersistence writer(keyring);
        QFile::remove(writer.localLedgerURL());
        // With no file and no key there is nothing to load.
        EXPECT_FALSE(writer.load());
        // This save is not waited for, so the reader only finds the ledger if the writer has
        // finished the save by the time it is destroyed at the end of the block.
        writer.save(data);
    }
    EncryptedFilePersistence reader(keyring);
    const auto loaded = reader.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->encode(), data.encode());
    // deleteAllData also removes the ledger key from the keyring, as the next check shows.
    reader.deleteAllData();
    EXPECT_EQ(keyring->read(EncryptedFilePersistence::ledgerKeyAccount).status,
              SecretStore::Status::NotFound);
}

TEST_F(LedgerFile, SealedTextThatIsNoLedgerGivesNone)
{
    // Sealed correctly under the right key, but not a ledger document.
    for (const QByteArray &text : {QByteArray("{}"), QByteArray("[1,2]"), QByteArray("not json"),
                                   QByteArray("{\"txns\":[],\"subs\":[],\"budgets\":[]}")}) {
        // Each text is sealed under the right key and written, so load fails only because the
        // content is not a usable ledger.
        persistence->savePlaintext([text]() -> std::optional<QByteArray> { return text; }, true);
        persistence->waitForQueuedSaves();
        ASSERT_TRUE(QFileInfo::exists(localFile()));
        EXPECT_FALSE(persistence->load()) << text.constData();
    }
}

// While the cloud is ready, saving an empty ledger leaves the file's bytes as they were; once it
// is not ready, the empty ledger is written and loads back.
TEST_F(LedgerFile, EmptyLedgerNeverReplacesAReadySyncCopy)
{
    saveAndWait(smallLedger());
    const QByteArray before = test::readFile(localFile());
    persistence->setCloudReady(true);
    saveAndWait(AppData::empty());
    EXPECT_EQ(test::readFile(localFile()), before);
    persistence->setCloudReady(false);
    saveAndWait(AppData::empty());
    EXPECT_EQ(persistence->load(), AppData::empty());
}

// saveToAllLocations writes the sync folder too, under Documents/ledger.enc, even though SetUp
// turned the sync switch off.
TEST_F(LedgerFile, AllLocationsGetTheSameBytesWhateverTheSwitch)
{
    QTemporaryDir root;
    QSettings().setValue(EncryptedFilePersistence::syncFolderKey, root.path());
    persistence->saveToAllLocations(AppData::empty());
    persistence->waitForQueuedSaves();
    const QByteArray local = test::readFile(localFile());
    EXPECT_FALSE(local.isEmpty());
    EXPECT_EQ(test::readFile(root.path() + QStringLiteral("/Documents/ledger.enc")), local);
}

TEST_F(LedgerFile, BackupRoundTripsWithItsAccountRecordAndOnlyUnderItsPassword)
{
    const AppData data = smallLedger();
    saveAndWait(data);
    const QByteArray account = QByteArrayLiteral("{\"username\":\"avery\",\"hash\":\"00ff\"}");
    const auto backup = persistence->exportBackup(QStringLiteral("s3cret pass"), account);
    ASSERT_TRUE(backup);
    const auto again = persistence->exportBackup(QStringLiteral("s3cret pass"), account);
    ASSERT_TRUE(again);
    // Each export draws a fresh nonce, so the two bundles differ, yet both import.
    EXPECT_NE(*backup, *again) << "each export draws a new nonce";

    for (const QByteArray &bytes : {*backup, *again}) {
        const auto imported = EncryptedFilePersistence::importBackup(bytes, QStringLiteral("s3cret pass"));
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported->appData.encode(), data.encode());
        EXPECT_EQ(imported->credentials, account);
    }

    QByteArray flipped = *backup;
    // Flips one bit (0x10) of the middle byte; the sealed data then fails its check on open.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
    struct Case {
        const char *what;
        QByteArray bytes;
        QString password;
    };
    const Case cases[] = {
        {"wrong password", *backup, QStringLiteral("s3cret pasS")},
        {"password with a trailing space", *backup, QStringLiteral("s3cret pass ")},
        {"empty password", *backup, QString()},
        {"one byte changed", flipped, QStringLiteral("s3cret pass")},
        {"cut to 27 bytes", backup->left(27), QStringLiteral("s3cret pass")},
        {"a ledger file", test::readFile(localFile()), QStringLiteral("s3cret pass")},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(EncryptedFilePersistence::importBackup(c.bytes, c.password)) << c.what;
}

TEST_F(LedgerFile, BackupWithoutAccountHasNoCredentialsKey)
{
    saveAndWait(smallLedger());
    // An empty password still derives a key, so a backup can be made and opened with it.
    const auto backup = persistence->exportBackup(QString(), std::nullopt);
    ASSERT_TRUE(backup);
    // The backup is a sealed box under deriveBackupKey(password) holding JSON with an appData
    // member and, only when given, credentials.
    const auto json = LedgerCipher::open(*backup, EncryptedFilePersistence::deriveBackupKey(QString()));
    ASSERT_TRUE(json);
    const QJsonObject root = QJsonDocument::fromJson(*json).object();
    EXPECT_TRUE(root.contains(QStringLiteral("appData")));
    EXPECT_FALSE(root.contains(QStringLiteral("credentials")));

    const auto imported = EncryptedFilePersistence::importBackup(*backup, QString());
    ASSERT_TRUE(imported);
    EXPECT_FALSE(imported->credentials);
    // A single space is a different password from the empty one.
    EXPECT_FALSE(EncryptedFilePersistence::importBackup(*backup, QStringLiteral(" ")));
}

TEST_F(LedgerFile, BackupWithNullCredentialsImportsWithoutAccount)
{
    QJsonObject root = BackupBundle{smallLedger(), std::nullopt}.toJson();
    // An explicit null under credentials imports as if the member were absent.
    root.insert(QStringLiteral("credentials"), QJsonValue::Null);
    const auto sealed = LedgerCipher::seal(QJsonDocument(root).toJson(QJsonDocument::Compact),
                                           EncryptedFilePersistence::deriveBackupKey(QStringLiteral("pw")));
    ASSERT_TRUE(sealed);
    const auto imported = EncryptedFilePersistence::importBackup(*sealed, QStringLiteral("pw"));
    ASSERT_TRUE(imported);
    EXPECT_FALSE(imported->credentials);

    // A bundle without its ledger does not import.
    const auto noLedger = LedgerCipher::seal("{\"credentials\":\"AAEC\"}",
                                             EncryptedFilePersistence::deriveBackupKey(QStringLiteral("pw")));
    EXPECT_FALSE(EncryptedFilePersistence::importBackup(*noLedger, QStringLiteral("pw")));
}

TEST_F(LedgerFile, ExportCarriesTheLedgerOfTheSaveJustBeforeIt)
{
    // "first" is saved and waited for, so the file holds it when "second" is queued.
    saveAndWait(smallLedger(QStringLiteral("first")));
    // Not waited for: the export itself waits for the queue.
    persistence->save(smallLedger(QStringLiteral("second")));
    // Export waits for the queue itself, so the bundle holds the ledger from the save queued just
    // before it.
    const auto backup = persistence->exportBackup(QStringLiteral("pw"), std::nullopt);
    ASSERT_TRUE(backup);
    const auto imported = EncryptedFilePersistence::importBackup(*backup, QStringLiteral("pw"));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->appData.settings.name, QStringLiteral("second"));
}

TEST_F(LedgerFile, ExportNeedsAReadableActiveLedgerAndNeverMakesAKey)
{
    // With no ledger saved there is nothing to export.
    EXPECT_FALSE(persistence->exportBackup(QStringLiteral("pw"), std::nullopt)) << "no ledger at all";

    saveAndWait(smallLedger());
    // The key is removed after the save, so the file exists but cannot be opened.
    secrets->remove(EncryptedFilePersistence::ledgerKeyAccount);
    EXPECT_FALSE(persistence->exportBackup(QStringLiteral("pw"), std::nullopt)) << "no key";
    // Export fails and does not make a new key to fill the gap.
    EXPECT_EQ(secrets->read(EncryptedFilePersistence::ledgerKeyAccount).status,
              SecretStore::Status::NotFound);

    // Sync on and the sync copy not there: the local file is not used.
    QFile::remove(localFile());
    saveAndWait(smallLedger());
    QTemporaryDir root;
    QSettings settings;
    settings.setValue(EncryptedFilePersistence::syncFolderKey, root.path());
    // With sync on and an empty sync folder, export looks for the sync copy and does not fall back
    // to the local file, even though that file exists.
    settings.setValue(EncryptedFilePersistence::syncEnabledKey, true);
    ASSERT_TRUE(QFileInfo::exists(localFile()));
    EXPECT_FALSE(persistence->exportBackup(QStringLiteral("pw"), std::nullopt)) << "sync copy missing";
}

TEST_F(LedgerFile, LedgerThatCannotBeStoredLeavesThePreviousFile)
{
    saveAndWait(smallLedger());
    const QByteArray before = test::readFile(localFile());
    AppData broken = smallLedger();
    // A NaN amount cannot be encoded, so this save writes nothing and the earlier bytes stay
    // readable.
    broken.txns[0].amount = std::numeric_limits<double>::quiet_NaN();
    saveAndWait(broken);
    EXPECT_EQ(test::readFile(localFile()), before);
    EXPECT_TRUE(persistence->load());
}

// ---------------------------------------------------------------------------
// Writes that fail, and taking back the sync copy

TEST_F(LedgerWrites, FailedWritesAreReportedAndLeaveTheLastGoodFileReadable)
{
    // Each case returns an object whose lifetime makes writes fail; a null result means the
    // failure cannot be set up on this system.
    struct Case {
        const char *what;
        std::function<std::shared_ptr<void>(const QString &folder)> fail;
    };
    const Case cases[] = {
        {"full disk", [](const QString &) { return std::make_shared<test::FileSizeLimit>(8); }},
        {"read-only folder",
         [](const QString &folder) -> std::shared_ptr<void> {
             auto readOnly = std::make_shared<test::ReadOnlyFolder>(folder);
             return readOnly->active() ? readOnly : nullptr;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A first save leaves a known good file to compare against.
        ASSERT_EQ(saveAndReport(oneTransaction(QStringLiteral("Kept"))), std::nullopt);
        const QByteArray good = test::readFile(localFile());
        {
            // The failing condition lasts only for this block, so the checks after it run with
            // writes working again.
            const std::shared_ptr<void> failing = c.fail(QFileInfo(localFile()).absolutePath());
            if (!failing) {
                std::printf("[  SKIPPED ] %s: the folder cannot be made read-only here\n", c.what);
                continue;
            }
            const std::optional<QString> failure = saveAndReport(oneTransaction(QStringLiteral("Lost")));
            ASSERT_TRUE(failure.has_value());
            // The error text names the local file in the platform's own path separators.
            EXPECT_TRUE(failure->contains(QDir::toNativeSeparators(localFile()))) << failure->toStdString();
        }
        EXPECT_EQ(test::readFile(localFile()), good);
        ASSERT_TRUE(persistence->load());
        // The file still holds "Kept", not the failed save's "Lost".
        EXPECT_EQ(persistence->load()->txns[0].merchant, QStringLiteral("Kept"));

        // The next save writes the whole ledger again.
        EXPECT_EQ(saveAndReport(oneTransaction(QStringLiteral("Next"))), std::nullopt);
        // After the failure the whole ledger is written again, so "Next" loads back.
        EXPECT_EQ(persistence->load()->txns[0].merchant, QStringLiteral("Next"));
    }
}

TEST_F(LedgerWrites, LedgerThatCannotBeEncodedIsReportedAndTheFileKept)
{
    ASSERT_EQ(saveAndReport(oneTransaction(QStringLiteral("Kept"))), std::nullopt);
    const QByteArray good = test::readFile(localFile());
    AppData broken = oneTransaction(QStringLiteral("Broken"));
    // An infinite amount fails encoding; the report names the field path txns[0].amount and the
    // file keeps its earlier bytes.
    broken.txns[0].amount = std::numeric_limits<double>::infinity();
    const std::optional<QString> failure = saveAndReport(broken);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QStringLiteral("txns[0].amount"))) << failure->toStdString();
    EXPECT_EQ(test::readFile(localFile()), good);
}

TEST_F(LedgerWrites, SyncCopyReplacesTheLocalLedgerOnlyWhenItOpensAndKeepsTheReplacedOne)
{
    QTemporaryDir syncRoot;
    ASSERT_TRUE(saveAndReport(oneTransaction(QStringLiteral("Local"))) == std::nullopt);
    const QByteArray local = test::readFile(localFile());
    QSettings().setValue(EncryptedFilePersistence::syncFolderKey, syncRoot.path());
    // Once a sync folder is set, cloudLedgerURL gives a path inside it.
    const QString cloud = persistence->cloudLedgerURL();
    ASSERT_FALSE(cloud.isEmpty());

    // The cloud ledger is sealed with the same key the local ledger uses, so it opens.
    const QByteArray key = secrets->read(EncryptedFilePersistence::ledgerKeyAccount).data;
    const QByteArray cloudLedger = *LedgerCipher::seal(oneTransaction(QStringLiteral("Cloud")).encode(), key);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case unopenable[] = {
        {"damaged", cloudLedger.left(cloudLedger.size() - 1) + QByteArray(1, cloudLedger.back() ^ 0x01)},
        {"sealed with another key", *LedgerCipher::seal(oneTransaction(QStringLiteral("Other")).encode(),
                                                        QByteArray(LedgerCipher::keyLength, 'k'))},
        {"not a ledger", *LedgerCipher::seal(QByteArrayLiteral("{\"hello\":1}"), key)},
        {"short", QByteArrayLiteral("x")},
    };
    // None of these opens, so the local file keeps its bytes and no .bak copy is made.
    for (const Case &c : unopenable) {
        replaceFile(cloud, c.bytes);
        EXPECT_FALSE(persistence->copyCloudLedgerToLocal()) << c.what;
        EXPECT_EQ(test::readFile(localFile()), local) << c.what;
        EXPECT_FALSE(QFileInfo::exists(localFile() + QStringLiteral(".bak"))) << c.what;
    }

    replaceFile(cloud, cloudLedger);
    // An openable sync copy replaces the local ledger byte for byte, and the ledger it replaced is
    // kept beside it with ".bak" appended.
    EXPECT_TRUE(persistence->copyCloudLedgerToLocal());
    EXPECT_EQ(test::readFile(localFile()), cloudLedger);
    EXPECT_EQ(test::readFile(localFile() + QStringLiteral(".bak")), local);
}
