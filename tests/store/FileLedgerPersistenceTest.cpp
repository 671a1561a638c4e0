#include "kestova/store/FileLedgerPersistence.h"

#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/SecretStore.h"

#include "common/DataStoreTestAccess.h"
#include "common/LedgerFixtures.h"
#include "common/WriteFailures.h"
#include "store/StoreFakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <future>

using namespace kestova;
using namespace kestova::test;

namespace {

// A copy of the transactions element by element: a list that does not
// share the original's storage, so holding it makes no write copy that.
QList<Transaction> ownCopy(const QList<Transaction> &txns)
{
    QList<Transaction> copy;
    copy.reserve(txns.size());
    for (const Transaction &t : txns)
        copy.append(t);
    return copy;
}

Transaction txnNamed(const QString &id, const QString &merchant)
{
    Transaction t;
    t.id = id;
    t.merchant = merchant;
    t.date = QStringLiteral("2026-03-14");
    t.amount = -12.5;
    return t;
}

// The save bar's Retry, run to its end; whether the ledger reached the disk.
bool retriedSave(DataStore &s)
{
    std::optional<bool> saved;
    auto run = [&]() -> QCoro::Task<> { saved = co_await s.retrySave(); };
    QCoro::Task<> running = run();
    EXPECT_TRUE(spinUntil([&] { return saved.has_value(); }));
    return saved.value_or(false);
}

// Stores over the real encrypted ledger file of this test process, its key
// in `secrets`.
class FileLedgerStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        auth = std::make_shared<FakeAuth>();
    }
    void TearDown() override
    {
        store.reset();
        files.reset();
        QSettings().clear();
    }

    // A store over a fresh file persistence; by default once its start-up
    // load is over.
    DataStore &openStore(std::shared_ptr<SecretStore> secrets, bool waitForStart = true)
    {
        store.reset();
        files = std::make_shared<EncryptedFilePersistence>(std::move(secrets), &manualClock);
        persistence = std::make_shared<FileLedgerPersistence>(files);
        store = std::make_unique<DataStore>(persistence, auth, std::make_shared<FakeOCR>(), nullptr,
                                            &manualClock);
        if (waitForStart) {
            EXPECT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
        }
        return *store;
    }

    void removeLedgerFile()
    {
        QFile::remove(
            EncryptedFilePersistence(std::make_shared<InMemorySecretStore>(), &manualClock).localLedgerURL());
    }

    ManualClock manualClock;
    std::shared_ptr<FakeAuth> auth;
    std::shared_ptr<EncryptedFilePersistence> files;
    std::shared_ptr<FileLedgerPersistence> persistence;
    std::unique_ptr<DataStore> store;
};

} // namespace

TEST_F(FileLedgerStoreTest, StoreSavesTheSealedFileAndTheNextStartLoadsIt)
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    removeLedgerFile();
    DataStore &first = openStore(secrets);
    EXPECT_TRUE(first.loadResolved());
    EXPECT_TRUE(first.data().txns.isEmpty());
    EXPECT_FALSE(persistence->ledgerFileExists());

    DataStoreTestAccess::mutate(first, [](AppData &data) {
        data.txns.append(txnNamed(QStringLiteral("t-1"), QStringLiteral("Corner Cafe")));
    });
    first.scheduleCommit();
    first.flushPendingCommit();
    persistence->waitForQueuedSaves();
    EXPECT_TRUE(persistence->localLedgerExists());
    EXPECT_TRUE(persistence->ledgerFileExists());
    // Sealed: the merchant is not readable in the file.
    QFile file(files->localLedgerURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Corner Cafe"));

    DataStore &second = openStore(secrets);
    EXPECT_TRUE(second.loadResolved());
    ASSERT_EQ(second.data().txns.size(), 1);
    EXPECT_EQ(second.data().txns[0].merchant, QStringLiteral("Corner Cafe"));

    // Without a sync folder there is no synced copy to offer or watch.
    EXPECT_FALSE(persistence->cloudAccountPresent());
    EXPECT_FALSE(persistence->cloudCopyExists());
    EXPECT_FALSE(second.pendingCloudRestore());

    // Deleting the workspace takes the file and its key.
    second.deleteAccount();
    EXPECT_FALSE(persistence->localLedgerExists());
    EXPECT_EQ(secrets->read(EncryptedFilePersistence::ledgerKeyAccount).status,
              SecretStore::Status::NotFound);
}

// Edits made while a save waits its turn (and while it encodes, the
// snapshot's own tests) change the store's list where it stands: the save
// writes the ledger as it was when asked, the store keeps the edits, and
// the next save writes them.
TEST_F(FileLedgerStoreTest, AnEditDuringASaveLeavesTheSavedFileAsAskedAndTheStoreWithTheEdit)
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    removeLedgerFile();
    DataStoreTestAccess::setData(openStore(secrets), test::generateLedger(400, 6));
    store->saveNow();
    persistence->waitForQueuedSaves();
    // Read back from the file, the list as the application holds it.
    DataStore &s = openStore(secrets);
    ASSERT_EQ(s.data().txns.size(), 400);

    // A write under way holds the queue; the store's save waits behind it,
    // and behind that a look at what the store's save wrote.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const QByteArray before = s.data().encode();
    files->savePlaintext(
        [released, before]() -> std::optional<QByteArray> {
            released.wait();
            return before;
        },
        true);
    const QList<Transaction> asked = ownCopy(s.data().txns);
    s.saveNow();
    std::optional<QByteArray> savedAsAsked;
    files->savePlaintext(
        [&]() {
            savedAsAsked = files->loadPlaintext();
            return savedAsAsked;
        },
        true);

    const Transaction *storage = s.data().txns.constData();
    Transaction edited = s.data().txns.at(10);
    edited.note = QStringLiteral("edited during the save");
    s.saveTransaction(edited, false);
    EXPECT_EQ(s.data().txns.constData(), storage) << "the list was copied for the save";
    Transaction added = test::fullTransaction(QStringLiteral("t-during"));
    added.potentialDuplicateOf.reset();
    s.saveTransaction(added, true);
    const QString removed = s.data().txns.at(200).id;
    s.deleteTransaction(removed);
    const QList<Transaction> edits = ownCopy(s.data().txns);
    ASSERT_EQ(edits.size(), 400);
    EXPECT_EQ(edits.at(0).id, QStringLiteral("t-during"));
    EXPECT_EQ(edits.at(11).note, QStringLiteral("edited during the save"));

    release.set_value();
    persistence->waitForQueuedSaves();
    ASSERT_TRUE(savedAsAsked);
    EXPECT_TRUE(AppData::decode(*savedAsAsked).txns == asked);
    EXPECT_TRUE(s.data().txns == edits);
    const std::optional<AppData> last = files->load();
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->txns == edits);
    EXPECT_FALSE(s.saveError());
}

TEST_F(FileLedgerStoreTest, UnreadableLedgerFileIsNeverReplacedByTheEmptyOne)
{
    removeLedgerFile();
    {
        // Written under a key the next start does not have.
        DataStore &s = openStore(std::make_shared<InMemorySecretStore>());
        DataStoreTestAccess::mutate(s, [](AppData &data) {
            data.txns.append(txnNamed(QStringLiteral("t-1"), QStringLiteral("Kept")));
        });
        s.saveNow();
        persistence->waitForQueuedSaves();
        store.reset();
    }
    QFile file(files->localLedgerURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sealed = file.readAll();
    file.close();

    // The load fails and waits to retry (two loop sleeps and the retry's).
    const int sleeping = manualClock.pendingCount();
    DataStore &s = openStore(std::make_shared<InMemorySecretStore>(), false);
    ASSERT_TRUE(spinUntil([&] { return manualClock.pendingCount() == sleeping + 3; }));
    EXPECT_FALSE(s.loadResolved());
    DataStoreTestAccess::mutate(
        s, [](AppData &data) { data.txns.append(txnNamed(QStringLiteral("t-2"), QStringLiteral("New"))); });
    s.scheduleCommit();
    s.flushPendingCommit();
    persistence->waitForQueuedSaves();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sealed);
}

// The whole road of a backup: exported through one store from the ledger on
// disk, with the ledger key in the real keyring, and restored through another.
TEST_F(FileLedgerStoreTest, KeyringBackupExportedThroughTheStoreImportsBackThroughTheStore)
{
    SecretServiceLock keyringTurn;
    auto keyring = std::make_shared<LibsecretSecretStore>(
        QStringLiteral("com.orvanta.smbfs.test.filestore.%1").arg(QCoreApplication::applicationPid()));
    keyring->remove(EncryptedFilePersistence::ledgerKeyAccount);
    removeLedgerFile();

    DataStore &source = openStore(keyring);
    DataStoreTestAccess::mutate(source, [](AppData &data) {
        data.txns.append(txnNamed(QStringLiteral("t-1"), QStringLiteral("Corner Cafe")));
        data.settings.name = QStringLiteral("Ana Lind");
    });
    auth->credentials = QByteArrayLiteral("{\"username\":\"ana\"}");
    const std::optional<QByteArray> backup = source.exportBackup(QStringLiteral("correct horse"));
    ASSERT_TRUE(backup.has_value());
    EXPECT_FALSE(backup->contains("Corner Cafe"));
    ASSERT_TRUE(keyring->read(EncryptedFilePersistence::ledgerKeyAccount).ok());

    // A new machine: no ledger, no key, no account.
    source.deleteAccount();
    auth->credentials.reset();
    DataStore &target = openStore(keyring);
    EXPECT_TRUE(target.data().txns.isEmpty());

    EXPECT_FALSE(target.importBackup(*backup, QStringLiteral("wrong")));
    EXPECT_TRUE(target.data().txns.isEmpty());
    QByteArray damaged = *backup;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x01);
    EXPECT_FALSE(target.importBackup(damaged, QStringLiteral("correct horse")));

    ASSERT_TRUE(target.importBackup(*backup, QStringLiteral("correct horse")));
    ASSERT_EQ(target.data().txns.size(), 1);
    EXPECT_EQ(target.data().txns[0].merchant, QStringLiteral("Corner Cafe"));
    EXPECT_EQ(target.data().settings.name, QStringLiteral("Ana Lind"));
    EXPECT_EQ(auth->credentials, QByteArrayLiteral("{\"username\":\"ana\"}"));

    // The restored ledger is on disk under a key in the keyring.
    persistence->waitForQueuedSaves();
    const std::optional<AppData> onDisk = EncryptedFilePersistence(keyring, &manualClock).load();
    ASSERT_TRUE(onDisk.has_value());
    ASSERT_EQ(onDisk->txns.size(), 1);
    EXPECT_EQ(onDisk->txns[0].merchant, QStringLiteral("Corner Cafe"));

    target.deleteAccount();
    EXPECT_EQ(keyring->read(EncryptedFilePersistence::ledgerKeyAccount).status,
              SecretStore::Status::NotFound);
}

// Sync on in one place only: the switch. Turned on, it puts the ledger into
// the folder at once; after a restart a restored backup lands in the file
// the application reads there, and the next start reads it.
TEST_F(FileLedgerStoreTest, SyncTurnedOnFillsTheFolderAtOnceAndARestoreLandsInTheFileThatIsRead)
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    removeLedgerFile();
    QTemporaryDir syncRoot(testHome() + QStringLiteral("/sync-XXXXXX"));
    ASSERT_TRUE(syncRoot.isValid());
    const QString syncedLedger = syncRoot.path() + QStringLiteral("/Documents/ledger.enc");

    DataStore &first = openStore(secrets);
    DataStoreTestAccess::mutate(first, [](AppData &data) {
        data.txns.append(txnNamed(QStringLiteral("t-1"), QStringLiteral("Restored")));
    });
    const std::optional<QByteArray> backup = first.exportBackup(QStringLiteral("pw"));
    ASSERT_TRUE(backup);
    DataStoreTestAccess::mutate(first,
                                [](AppData &data) { data.txns[0].merchant = QStringLiteral("Before"); });
    first.saveNow();
    ASSERT_FALSE(first.setSyncFolder(syncRoot.path()));
    first.setCloudSync(true);
    persistence->waitForQueuedSaves();
    // The copy is there before any first-upload wait has passed.
    ASSERT_TRUE(QFile::exists(syncedLedger));
    ASSERT_TRUE(spinUntil([&] { return first.toast() == DataStore::syncEnabledToast; }));
    std::optional<AppData> read = EncryptedFilePersistence(secrets, &manualClock).load();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->txns[0].merchant, QStringLiteral("Before"));

    // A restart: the switch is still on, and the settings' view of it is the
    // switch (the ledger's own mark follows it).
    DataStore &second = openStore(secrets);
    EXPECT_TRUE(DataStore::syncEnabled());
    EXPECT_TRUE(second.data().settings.iCloudSync);
    ASSERT_EQ(second.data().txns[0].merchant, QStringLiteral("Before"));
    ASSERT_TRUE(second.importBackup(*backup, QStringLiteral("pw")));
    persistence->waitForQueuedSaves();
    ASSERT_TRUE(
        spinUntil([&] { return second.toast() && second.toast()->contains(QStringLiteral("sync folder")); }));
    EXPECT_TRUE(second.toast()->contains(QDir::toNativeSeparators(syncedLedger)))
        << second.toast()->toStdString();

    DataStore &third = openStore(secrets);
    ASSERT_EQ(third.data().txns.size(), 1);
    EXPECT_EQ(third.data().txns[0].merchant, QStringLiteral("Restored"));
}

TEST_F(FileLedgerStoreTest, FinishedSavesTellWhatTheDiskHoldsAndRetryWritesAgain)
{
    removeLedgerFile();
    auto secrets = std::make_shared<InMemorySecretStore>();
    DataStore &s = openStore(secrets);
    auto onDisk = [&] { return EncryptedFilePersistence(secrets, &manualClock).load(); };
    s.saveTransaction(txnNamed(QStringLiteral("t-1"), QStringLiteral("Kept")), true);
    s.finishSaves();
    ASSERT_TRUE(onDisk());
    EXPECT_FALSE(s.unsavedChanges());

    const QString folder = QFileInfo(files->localLedgerURL()).absolutePath();
    {
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.active())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        DataStoreTestAccess::mutate(s, [](AppData &data) {
            data.txns.prepend(txnNamed(QStringLiteral("t-2"), QStringLiteral("Typed meanwhile")));
        });
        s.scheduleCommit();
        // No turn of the event loop: what the leaving application asks.
        s.finishSaves();
        EXPECT_FALSE(s.hasPendingCommit());
        ASSERT_TRUE(s.saveError()) << "the failed write is known at once";
        EXPECT_TRUE(s.saveError()->contains(QDir::toNativeSeparators(files->localLedgerURL())))
            << s.saveError()->toStdString();
        EXPECT_TRUE(s.unsavedChanges());

        // Retried while the folder still refuses: said, and still unsaved.
        EXPECT_FALSE(retriedSave(s));
        ASSERT_TRUE(s.toast());
        EXPECT_TRUE(s.toast()->startsWith(QStringLiteral("Still not saved \u2014 could not write")))
            << s.toast()->toStdString();
        EXPECT_EQ(s.toastKind(), DataStore::ToastKind::failure);
        EXPECT_TRUE(s.unsavedChanges());
    }
    EXPECT_EQ(onDisk()->txns.size(), 1) << "the last good file stays readable";

    // The folder takes writes again: one retry puts everything on disk.
    EXPECT_TRUE(retriedSave(s));
    EXPECT_EQ(s.toast(), DataStore::savedAgainToast);
    EXPECT_FALSE(s.saveError());
    EXPECT_FALSE(s.unsavedChanges());
    ASSERT_EQ(onDisk()->txns.size(), 2);
    EXPECT_EQ(onDisk()->txns[0].merchant, QStringLiteral("Typed meanwhile"));
}

TEST_F(FileLedgerStoreTest, WritesIntoAFullDiskShowOneErrorAndLoseNothing)
{
    removeLedgerFile();
    auto secrets = std::make_shared<InMemorySecretStore>();
    DataStore &s = openStore(secrets);
    QStringList errors;
    QObject::connect(&s, &DataStore::toastChanged, [&] {
        if (s.toast() && s.toast()->startsWith(QStringLiteral("Not saved")))
            errors.append(*s.toast());
    });
    auto onDisk = [&] { return EncryptedFilePersistence(secrets, &manualClock).load(); };
    s.saveTransaction(txnNamed(QStringLiteral("t-1"), QStringLiteral("Kept")), true);
    persistence->waitForQueuedSaves();
    ASSERT_TRUE(onDisk());

    {
        FileSizeLimit full(8);
        s.saveTransaction(txnNamed(QStringLiteral("t-2"), QStringLiteral("Typed on a full disk")), true);
        s.saveTransaction(txnNamed(QStringLiteral("t-3"), QStringLiteral("And another")), true);
        persistence->waitForQueuedSaves();
    }
    ASSERT_TRUE(spinUntil([&] { return s.saveError().has_value(); }));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_EQ(s.data().txns.size(), 3) << "the ledger in memory is kept";
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(onDisk()->txns.size(), 1) << "the last good file stays readable";

    // Space again: the next save writes everything and clears the error.
    s.saveTransaction(txnNamed(QStringLiteral("t-4"), QStringLiteral("Later")), true);
    persistence->waitForQueuedSaves();
    ASSERT_TRUE(spinUntil([&] { return !s.saveError(); }));
    EXPECT_EQ(onDisk()->txns.size(), 4);
}
