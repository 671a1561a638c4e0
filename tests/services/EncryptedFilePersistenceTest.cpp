/*
 * Tests how EncryptedFilePersistence seals the ledger with a key from a secret store and writes
 * it, through one save queue, to a local file or to the sync folder's Documents copy. Most tests
 * use PersistenceFixture: clean preferences, an in-memory secret store, a manual clock and no
 * local ledger. They save plaintext through encoder callbacks and wait on the queue before reading
 * files back. Later tests save AppData values, hold the queue with a blocked encoder to watch
 * saves merge, and wait on saves from coroutines that report through setSaveReport. Others cover
 * file modes, refused links, folder flushes after renames, and a round trip through the real
 * keyring.
 */
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/DurableFile.h"
#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/SaveQueue.h"
#include "kestova/services/SecretStore.h"

#include "RandomFailure.h"
#include "common/FileContents.h"
#include "common/RecordedFolderFlushes.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

using namespace kestova;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate, so a shorter write leaves none of the previous file's bytes behind.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

EncryptedFilePersistence::Encoder text(const QByteArray &payload)
{
    // The payload is copied into the lambda, so the encoder keeps working after the caller's
    // buffer is gone.
    return [payload]() -> std::optional<QByteArray> { return payload; };
}

// A private sync folder, clean preferences and no local ledger.
class PersistenceFixture : public ::testing::Test {
protected:
    // The preferences and the local ledger path are real and shared across tests. They are cleared
    // here so one test's sync settings or ledger cannot leak into the next.
    void SetUp() override
    {
        QSettings settings;
        settings.remove(EncryptedFilePersistence::syncEnabledKey);
        settings.remove(EncryptedFilePersistence::syncFolderKey);
        settings.remove(EncryptedFilePersistence::localCopyInUseKey);
        ASSERT_TRUE(syncRoot.isValid());
        secrets = std::make_shared<InMemorySecretStore>();
        persistence = std::make_unique<EncryptedFilePersistence>(secrets, &clock);
        QFile::remove(persistence->localLedgerURL());
    }
    void TearDown() override
    {
        // The persistence goes first: its destructor finishes queued writes, and these should
        // still run under whatever random fill the test installed before the hook is cleared.
        persistence.reset();
        LedgerCipher::setRandomFillForTesting(nullptr);
    }
    void useSyncFolder(bool switchOn)
    {
        QSettings settings;
        settings.setValue(EncryptedFilePersistence::syncFolderKey, syncRoot.path());
        settings.setValue(EncryptedFilePersistence::syncEnabledKey, switchOn);
    }
    // The synced ledger always sits in Documents under the configured sync folder.
    QString cloudFile() const { return syncRoot.path() + QStringLiteral("/Documents/ledger.enc"); }
    QString localFile() const { return persistence->localLedgerURL(); }
    void saveAndWait(const QByteArray &payload, bool hasUserData = true)
    {
        // The second argument says whether the ledger holds user data; that, together with the
        // sync settings, decides the target.
        persistence->savePlaintext(text(payload), hasUserData);
        persistence->waitForQueuedSaves();
    }

    ManualClock clock;
    QTemporaryDir syncRoot;
    std::shared_ptr<InMemorySecretStore> secrets;
    std::unique_ptr<EncryptedFilePersistence> persistence;
};

} // namespace

TEST_F(PersistenceFixture, LocalLedgerLivesInTheApplicationDataFolder)
{
    EXPECT_TRUE(localFile().endsWith(QStringLiteral("/Kestova/ledger.enc")));
    EXPECT_TRUE(QFileInfo(localFile()).dir().exists());
    EXPECT_EQ(persistence->activeLedgerURL(), localFile());
    EXPECT_FALSE(persistence->cloudDocumentsURL());
}

// The ledger, the copy a replacement keeps and their folder are the user's
// alone: made so, and made so when an earlier version left them readable by
// everyone.
TEST_F(PersistenceFixture, TheLedgerItsKeptCopyAndTheirFolderAreTheUsersAlone)
{
    const QString folder = QFileInfo(localFile()).absolutePath();
    const QString kept = localFile() + EncryptedFilePersistence::replacedLedgerSuffix;
    for (const bool earlierVersion : {false, true}) {
        SCOPED_TRACE(earlierVersion ? "left readable by an earlier version" : "made now");
        ASSERT_TRUE(QDir(folder).removeRecursively());
        if (earlierVersion) {
            ASSERT_TRUE(QDir().mkpath(folder));
            writeFile(localFile(), "sealed");
            writeFile(kept, "sealed");
            // Modes as an earlier version left them: a folder and files that everyone can read.
            const std::pair<QString, mode_t> wide[] = {{folder, 0755}, {localFile(), 0644}, {kept, 0644}};
            for (const auto &[path, mode] : wide)
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
            // Opening it is enough.
            persistence->localLedgerURL();
            EXPECT_EQ(test::fileMode(folder), 0700);
            EXPECT_EQ(test::fileMode(localFile()), 0600);
        }
        // Two saves, so the second replaces an existing ledger, and then a kept copy is made. The
        // modes are checked after each path that creates or replaces a file.
        saveAndWait("{}");
        saveAndWait("{\"txns\":[]}");
        ASSERT_TRUE(persistence->keepLedgerCopy());
        EXPECT_EQ(test::fileMode(folder), 0700);
        EXPECT_EQ(test::fileMode(localFile()), 0600);
        EXPECT_EQ(test::fileMode(kept), 0600);
    }
}

TEST_F(PersistenceFixture, SavedLedgerReadsBackAndEachSaveDrawsANewNonce)
{
    const QByteArray payload = QByteArrayLiteral("{\"txns\":[{\"id\":\"t-1\"}]}");
    EXPECT_FALSE(persistence->ledgerFileExists());
    saveAndWait(payload);
    const QByteArray first = test::readFile(localFile());
    // The sealed file is exactly 28 bytes longer than the plaintext; the 27- and 28-byte cases in
    // the damaged-file test sit at and just below that size.
    EXPECT_EQ(first.size(), payload.size() + 28);
    EXPECT_EQ(persistence->loadPlaintext(), payload);
    EXPECT_TRUE(persistence->ledgerFileExists());
    // The first save creates the 32-byte key and stores it.
    EXPECT_EQ(secrets->read(EncryptedFilePersistence::ledgerKeyAccount).data.size(), 32);

    saveAndWait(payload);
    EXPECT_NE(test::readFile(localFile()), first);
    EXPECT_EQ(persistence->loadPlaintext(), payload);
}

TEST_F(PersistenceFixture, DamagedShortOrForeignFilesGiveNoLedger)
{
    saveAndWait("{\"a\":1}");
    const QByteArray good = test::readFile(localFile());
    const QByteArray key = secrets->read(EncryptedFilePersistence::ledgerKeyAccount).data;
    auto flip = [&](qsizetype at) {
        QByteArray b = good;
        // XOR with 0x80 flips the top bit of one byte, enough to break the sealing.
        b[at] = static_cast<char>(b[at] ^ 0x80);
        return b;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {{"last byte changed", flip(good.size() - 1)},
                          {"first byte changed", flip(0)},
                          {"27 bytes", good.left(27)},
                          {"28 bytes", good.left(28)},
                          {"empty", QByteArray()},
                          {"plain text", QByteArrayLiteral("{\"txns\":[],\"subs\":[],\"budgets\":[]}")}};
    for (const Case &c : cases) {
        writeFile(localFile(), c.bytes);
        EXPECT_FALSE(persistence->loadPlaintext()) << c.what;
        // The file still counts as an existing ledger, so it is not taken
        // for a first start and overwritten.
        EXPECT_TRUE(persistence->ledgerFileExists()) << c.what;
    }

    writeFile(localFile(), good);
    // The file is good, but the stored key is different, so it must not open.
    secrets->write(EncryptedFilePersistence::ledgerKeyAccount, QByteArray(32, 'w'));
    EXPECT_FALSE(persistence->loadPlaintext()) << "wrong key";
    secrets->write(EncryptedFilePersistence::ledgerKeyAccount, key);
    EXPECT_TRUE(persistence->loadPlaintext());
}

TEST_F(PersistenceFixture, ReadingNeverCreatesAKey)
{
    saveAndWait("{}");
    // With the key gone, the file can no longer be read.
    secrets->remove(EncryptedFilePersistence::ledgerKeyAccount);
    EXPECT_FALSE(persistence->loadPlaintext());
    // Asking without permission to create leaves the store empty, as the NotFound status confirms.
    EXPECT_FALSE(persistence->ledgerKey(false));
    EXPECT_EQ(secrets->read(EncryptedFilePersistence::ledgerKeyAccount).status,
              SecretStore::Status::NotFound);
}

TEST_F(PersistenceFixture, MachineOnlyKeyIsMovedToASynchronizableItemAndUsed)
{
    const QByteArray key(32, 'm');
    secrets->putLocalOnly(EncryptedFilePersistence::ledgerKeyAccount, key);
    // Reading the key moves it to a synchronizable item and drops the machine-only one.
    EXPECT_EQ(persistence->ledgerKey(false), key);
    const auto stored = secrets->read(EncryptedFilePersistence::ledgerKeyAccount);
    EXPECT_TRUE(stored.synchronizable);
    EXPECT_EQ(stored.data, key);
    EXPECT_FALSE(secrets->hasLocalOnly(EncryptedFilePersistence::ledgerKeyAccount));

    // When the keyring refuses the move, the machine-only item stays and the
    // key is still used.
    secrets->remove(EncryptedFilePersistence::ledgerKeyAccount);
    secrets->putLocalOnly(EncryptedFilePersistence::ledgerKeyAccount, key);
    // With writes refused, the machine-only item must stay or the key would be lost.
    secrets->setRefuseWrites(true);
    EXPECT_EQ(persistence->ledgerKey(true), key);
    EXPECT_TRUE(secrets->hasLocalOnly(EncryptedFilePersistence::ledgerKeyAccount));
}

TEST_F(PersistenceFixture, NoLedgerIsWrittenUnderAKeyThatIsNotStored)
{
    // Refused key, unreachable keyring, failed random generator: no file,
    // and an existing file is left as it was.
    secrets->setRefuseWrites(true);
    // With the key's write refused, the save must not write a file sealed under a key that was
    // never kept.
    saveAndWait("{\"lost\":true}");
    EXPECT_FALSE(QFileInfo::exists(localFile()));
    secrets->setRefuseWrites(false);

    saveAndWait("{\"v\":1}");
    const QByteArray before = test::readFile(localFile());
    const QByteArray key = secrets->read(EncryptedFilePersistence::ledgerKeyAccount).data;

    // While the keyring cannot be reached, the earlier file and the stored key both stay as they
    // were.
    secrets->setUnavailable(true);
    saveAndWait("{\"v\":2}");
    EXPECT_EQ(test::readFile(localFile()), before);
    secrets->setUnavailable(false);
    EXPECT_EQ(secrets->read(EncryptedFilePersistence::ledgerKeyAccount).data, key);

    secrets->remove(EncryptedFilePersistence::ledgerKeyAccount);
    // With the key removed and random generation failing, no key can be made, so nothing is stored
    // and the old file stays.
    LedgerCipher::setRandomFillForTesting(&test::failingRandomFill);
    saveAndWait("{\"v\":3}");
    EXPECT_EQ(test::readFile(localFile()), before);
    EXPECT_EQ(secrets->read(EncryptedFilePersistence::ledgerKeyAccount).status,
              SecretStore::Status::NotFound);
}

TEST_F(PersistenceFixture, SavesRunInOrderAndTheBarrierWaitsForAllQueuedBeforeIt)
{
    std::mutex m;
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) {
        persistence->savePlaintext(
            [&, i]() -> std::optional<QByteArray> {
                std::lock_guard lock(m);
                order.push_back(i);
                return QByteArray::number(i);
            },
            true);
    }
    persistence->waitForQueuedSaves();
    EXPECT_EQ(persistence->queuedSaveCount(), 0);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
    // Only the last encoder's output survives, and loadPlaintext returns it as written, even
    // though it is not JSON.
    EXPECT_EQ(persistence->loadPlaintext(), QByteArray("19"));
}

TEST_F(PersistenceFixture, EncoderFailureLeavesThePreviousFile)
{
    saveAndWait("{\"v\":1}");
    const QByteArray before = test::readFile(localFile());
    // An encoder that gives no bytes turns the save into a no-op.
    persistence->savePlaintext([]() -> std::optional<QByteArray> { return std::nullopt; }, true);
    persistence->waitForQueuedSaves();
    EXPECT_EQ(test::readFile(localFile()), before);
}

TEST_F(PersistenceFixture, SaveTargetFollowsTheSwitchCloudReadyAndUserData)
{
    struct Case {
        bool switchOn;
        bool cloudReady;
        bool folder;
        bool userData;
        const char *written; // "local", "cloud" or "none"
    };
    // Read off the table: the cloud file is written only when the switch is on, the cloud is
    // ready, the folder exists and there is user data. A save without user data writes nothing
    // once the cloud is ready, and goes to the local file otherwise.
    const Case cases[] = {
        {false, false, true, true, "local"}, {false, false, true, false, "local"},
        {false, true, true, true, "local"},  {false, true, true, false, "none"},
        {true, false, true, true, "local"},  {true, false, true, false, "local"},
        {true, true, true, true, "cloud"},   {true, true, true, false, "none"},
        {true, true, false, true, "local"},  {true, true, false, false, "none"},
    };
    for (const Case &c : cases) {
        const QString label = QStringLiteral("switch %1 ready %2 folder %3 data %4")
                                  .arg(c.switchOn)
                                  .arg(c.cloudReady)
                                  .arg(c.folder)
                                  .arg(c.userData);
        QSettings settings;
        settings.setValue(EncryptedFilePersistence::syncEnabledKey, c.switchOn);
        settings.setValue(EncryptedFilePersistence::syncFolderKey,
                          c.folder ? syncRoot.path() : syncRoot.path() + QStringLiteral("/missing"));
        persistence->setCloudReady(c.cloudReady);
        // Both files are removed first, so the checks below see only this case's save.
        QFile::remove(localFile());
        QFile::remove(cloudFile());
        saveAndWait("{\"x\":1}", c.userData);
        const QString written = QFileInfo::exists(localFile())   ? QStringLiteral("local")
                                : QFileInfo::exists(cloudFile()) ? QStringLiteral("cloud")
                                                                 : QStringLiteral("none");
        EXPECT_EQ(written, QString::fromLatin1(c.written)) << label.toStdString();
        // A save never lands in both places.
        EXPECT_FALSE(QFileInfo::exists(localFile()) && QFileInfo::exists(cloudFile())) << label.toStdString();
    }
}

TEST_F(PersistenceFixture, WithSyncOnLoadReadsTheSyncCopyWhileSavesStayLocalUntilReady)
{
    useSyncFolder(false);
    saveAndWait("{\"where\":\"local\"}");
    // Writing to all locations writes the sync copy even with the switch off, as long as the
    // folder is set.
    persistence->saveToAllLocationsPlaintext(text("{\"where\":\"both\"}"));
    persistence->waitForQueuedSaves();
    // One sealing written twice: the same bytes in both places.
    EXPECT_EQ(test::readFile(localFile()), test::readFile(cloudFile()));

    useSyncFolder(true);
    // With the switch on but the cloud never marked ready, this save stays local, yet load reads
    // the older sync copy, which is now the active ledger.
    saveAndWait("{\"where\":\"local again\"}");
    EXPECT_EQ(persistence->activeLedgerURL(), cloudFile());
    EXPECT_EQ(persistence->loadPlaintext(), QByteArray("{\"where\":\"both\"}"));
}

TEST_F(PersistenceFixture, SyncFolderCountsOnlyWhenSetPresentAndWritable)
{
    EXPECT_FALSE(persistence->cloudDocumentsURL());
    QSettings().setValue(EncryptedFilePersistence::syncFolderKey, syncRoot.path() + QStringLiteral("/gone"));
    EXPECT_FALSE(persistence->cloudDocumentsURL());
    QSettings().setValue(EncryptedFilePersistence::syncFolderKey, syncRoot.path());
    EXPECT_EQ(persistence->cloudDocumentsURL(), syncRoot.path() + QStringLiteral("/Documents"));
    // Asking for the Documents URL creates that folder when it is missing.
    EXPECT_TRUE(QFileInfo(syncRoot.path() + QStringLiteral("/Documents")).isDir());

    const QString readOnly = syncRoot.path() + QStringLiteral("/ro");
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QSettings().setValue(EncryptedFilePersistence::syncFolderKey, readOnly);
    // Some accounts, such as root, can write despite the mode bits, so the read-only case cannot
    // be tested there.
    if (QFileInfo(readOnly).isWritable())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(persistence->cloudDocumentsURL());
}

TEST_F(PersistenceFixture, DeleteAllDataRemovesBothFilesAndTheKeyAndTurnsSyncOff)
{
    useSyncFolder(true);
    persistence->saveToAllLocationsPlaintext(text("{}"));
    // Queued behind it: deleting waits for it, so it cannot bring the file back.
    persistence->savePlaintext(text("{\"late\":1}"), true);
    // deleteAllData waits for the queued saves first, so the late save cannot recreate a file
    // after deletion.
    persistence->deleteAllData();
    EXPECT_FALSE(QFileInfo::exists(localFile()));
    EXPECT_FALSE(QFileInfo::exists(cloudFile()));
    EXPECT_EQ(secrets->read(EncryptedFilePersistence::ledgerKeyAccount).status,
              SecretStore::Status::NotFound);
    EXPECT_FALSE(EncryptedFilePersistence::syncEnabled());
    EXPECT_FALSE(persistence->ledgerFileExists());
}

TEST_F(PersistenceFixture, LedgerExistsWithOnlyASyncCopyOrPlaceholderWhenSyncIsOn)
{
    useSyncFolder(false);
    QDir().mkpath(syncRoot.path() + QStringLiteral("/Documents"));
    // A placeholder file for a sync copy not yet downloaded counts as a synced ledger.
    writeFile(syncRoot.path() + QStringLiteral("/Documents/.ledger.enc.icloud"), "x");
    EXPECT_FALSE(persistence->ledgerFileExists());
    EXPECT_TRUE(persistence->cloudLedgerExists());
    useSyncFolder(true);
    // The placeholder only counts as an existing ledger once sync is switched on.
    EXPECT_TRUE(persistence->ledgerFileExists());
}

// The whole path through the real keyring: the key is made and stored there
// by the first save and found there by the reader.
TEST(EncryptedFilePersistenceKeyring, LedgerRoundTripsThroughTheRealKeyringAndTheFile)
{
    test::SecretServiceLock keyringTurn;
    QSettings().remove(EncryptedFilePersistence::syncEnabledKey);
    // The process id in the collection name gives each run its own keyring items.
    auto keyring = std::make_shared<LibsecretSecretStore>(
        QStringLiteral("com.orvanta.smbfs.test.persist.%1").arg(QCoreApplication::applicationPid()));
    // Clears any key left by an earlier run, so the first save must create one.
    keyring->remove(EncryptedFilePersistence::ledgerKeyAccount);
    const QByteArray payload = QByteArrayLiteral("{\"txns\":[],\"settings\":{\"name\":\"Ana\"}}");
    {
        // No clock is passed here, so the writer and reader use the default clock.
        EncryptedFilePersistence writer(keyring);
        QFile::remove(writer.localLedgerURL());
        writer.savePlaintext(text(payload), true);
    } // the destructor finishes the queued write
    EncryptedFilePersistence reader(keyring);
    EXPECT_EQ(reader.loadPlaintext(), payload);
    const auto stored = keyring->read(EncryptedFilePersistence::ledgerKeyAccount);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.data.size(), 32);
    EXPECT_TRUE(stored.synchronizable);

    reader.deleteAllData();
    EXPECT_EQ(keyring->read(EncryptedFilePersistence::ledgerKeyAccount).status,
              SecretStore::Status::NotFound);
    // After the data and key are deleted, nothing can be read back.
    EXPECT_FALSE(reader.loadPlaintext());
}

namespace {

AppData ledgerNamed(const QString &name)
{
    AppData data = AppData::empty();
    data.settings.name = name;
    return data;
}

QCoro::Task<> awaitSave(EncryptedFilePersistence &files, AppData data, bool &ended,
                        std::optional<QString> &failure)
{
    // The awaited value is the failure message, or nothing on success. The caller's flags are set
    // only once the save ends, so they must outlive the running coroutine.
    failure = co_await files.saveAndWait(std::move(data));
    ended = true;
}

// A write that holds the save queue until the returned promise is kept, as
// a slow disk would; it has started when this returns.
std::promise<void> holdTheQueue(EncryptedFilePersistence &files)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The encoder must be copyable, and std::promise is not, so the start signal is shared through
    // a pointer and the release through a shared_future.
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    files.savePlaintext(
        [started, released]() -> std::optional<QByteArray> {
            started->set_value();
            released.wait();
            return AppData::empty().encode();
        },
        true);
    // Waits until the encoder is actually running, so every later save queues behind a write
    // already under way.
    running.wait();
    return release;
}

} // namespace

// Every write seals and writes the whole ledger. Saves that come faster than
// the disk takes them do not queue a write each: while a write runs, the
// saves behind it become one write of the newest ledger, and a save that is
// waited for ends with that write. A write of another kind queued meanwhile
// keeps its place, and a save after it is written after it.
TEST_F(PersistenceFixture, SavesWaitingBehindARunningWriteBecomeOneWriteOfTheNewestLedger)
{
    int reports = 0;
    persistence->setSaveReport([&](const std::optional<QString> &failure) {
        EXPECT_FALSE(failure);
        ++reports;
    });
    std::promise<void> release = holdTheQueue(*persistence);
    bool ended = false;
    std::optional<QString> failure = QStringLiteral("not ended");
    awaitSave(*persistence, ledgerNamed(QStringLiteral("Ada 0")), ended, failure);
    for (int i = 1; i < 50; ++i)
        persistence->save(ledgerNamed(QStringLiteral("Ada %1").arg(i)));
    // The held write plus one merged write carrying all fifty saves.
    EXPECT_EQ(persistence->queuedSaveCount(), 2);
    // Pumps events once, to show the waited save does not end before its merged write runs.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended) << "ended before its write";
    release.set_value();
    // Two reports: one for the held write and one for the merged write.
    ASSERT_TRUE(test::spinUntil([&] { return reports == 2 && ended; }));
    EXPECT_FALSE(failure);
    EXPECT_EQ(persistence->load()->settings.name, QStringLiteral("Ada 49"));

    release = holdTheQueue(*persistence);
    persistence->save(ledgerNamed(QStringLiteral("Before")));
    persistence->saveToAllLocations(ledgerNamed(QStringLiteral("Everywhere")));
    persistence->save(ledgerNamed(QStringLiteral("After")));
    // The held write, Before, Everywhere and After stay four separate entries: the write to all
    // locations keeps its place, and After is not folded into Before.
    EXPECT_EQ(persistence->queuedSaveCount(), 4);
    release.set_value();
    persistence->waitForQueuedSaves();
    EXPECT_EQ(persistence->load()->settings.name, QStringLiteral("After"));
}

// A job lets go of what it holds before it counts as finished: whoever waits
// for it may change what it held at once.
TEST(SaveQueue, AJobIsDestroyedBeforeItCountsAsFinished)
{
    class Held {
    public:
        Held(SaveQueue &queue, std::atomic<int> &pending) : m_queue(queue), m_pending(pending) {}
        // Records how many jobs the queue still counts at the moment the job's captures are
        // destroyed.
        ~Held() { m_pending = m_queue.pendingCount(); }

    private:
        SaveQueue &m_queue;
        std::atomic<int> &m_pending;
    };
    SaveQueue queue(QStringLiteral("test"));
    std::atomic<int> pendingAtDestruction{-1};
    // The job holds the only reference to Held, so Held is destroyed exactly when the job is.
    queue.submit([held = std::make_shared<Held>(queue, pendingAtDestruction)] {});
    queue.waitForQueued();
    // One pending job at destruction means the job had not yet counted as finished when Held was
    // destroyed.
    EXPECT_EQ(pendingAtDestruction, 1) << "destroyed after it counted as finished";
}

// A save of the store's ledger takes a snapshot that follows the store's
// list. Once the write is reported, or waited for, the snapshot has let go
// of the list: an edit made then finds the list the store's alone and
// copies nothing.
TEST_F(PersistenceFixture, AWriteLetsGoOfTheStoresListBeforeItIsReported)
{
    AppData data = AppData::empty();
    data.txns.resize(3);
    for (qsizetype i = 0; i < data.txns.size(); ++i)
        data.txns[i].id = QStringLiteral("t-%1").arg(i);
    LedgerSnapshots snapshots;
    int reports = 0;
    bool ownAtReport = false;
    persistence->setSaveReport([&](const std::optional<QString> &) {
        ++reports;
        // isDetached is true only when no snapshot still shares the store's list, and this is
        // checked at the moment the report runs.
        ownAtReport = data.txns.isDetached();
    });
    // The snapshot shares the store's list until the write has used it.
    persistence->save(snapshots.take(data));
    persistence->waitForQueuedSaves();
    EXPECT_TRUE(data.txns.isDetached());
    ASSERT_TRUE(test::spinUntil([&] { return reports == 1; }));
    EXPECT_TRUE(ownAtReport);
}

// A save that is waited for ends once the file holds that ledger, and it ends
// also when the persistence goes before the write is reported.
TEST_F(PersistenceFixture, AWaitedSaveEndsOnceTheFileHoldsItEvenWhenThePersistenceGoesFirst)
{
    struct Waiting {
        bool ended = false;
        std::optional<QString> failure;
    };
    // The coroutine's arguments are taken by value or by reference, so w must outlive the loop
    // pass, which spinUntil keeps it doing.
    const auto wait = [](EncryptedFilePersistence &files, QString name, Waiting &w) -> QCoro::Task<> {
        AppData data = AppData::empty();
        data.settings.name = name;
        w.failure = co_await files.saveAndWait(std::move(data));
        w.ended = true;
    };
    for (const bool goesFirst : {false, true}) {
        SCOPED_TRACE(goesFirst);
        Waiting w;
        const QString name = goesFirst ? QStringLiteral("Gone") : QStringLiteral("Here");
        wait(*persistence, name, w);
        EXPECT_FALSE(w.ended) << "the write is not done yet";
        if (goesFirst)
            persistence.reset();
        ASSERT_TRUE(test::spinUntil([&] { return w.ended; }));
        EXPECT_FALSE(w.failure);
        if (!persistence)
            persistence = std::make_unique<EncryptedFilePersistence>(secrets, &clock);
        const std::optional<AppData> stored = persistence->load();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->settings.name, name);
    }
}

// A link planted where the ledger or the sync folder's Documents belongs
// (anyone who can write into a shared folder can plant one) is never
// followed: the write fails in words, and the file or folder it points to
// keeps its bytes and its mode.
TEST_F(PersistenceFixture, ALinkWhereTheLedgerOrItsSyncFolderBelongsIsRefusedAndNothingOutsideIsTouched)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outsideFile = elsewhere.filePath(QStringLiteral("notes.txt"));
    const QString outsideFolder = elsewhere.filePath(QStringLiteral("folder"));
    writeFile(outsideFile, "the user's own notes");
    ASSERT_EQ(::chmod(QFile::encodeName(outsideFile).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(outsideFolder));
    ASSERT_EQ(::chmod(QFile::encodeName(outsideFolder).constData(), 0755), 0);
    QStringList reports;
    persistence->setSaveReport(
        [&](const std::optional<QString> &failure) { reports.append(failure.value_or(QString())); });
    const QString documents = syncRoot.path() + QStringLiteral("/Documents");
    struct Case {
        const char *label;
        bool sync;
        QString link;
        QString target;
    };
    const Case cases[] = {
        {"the synced ledger", true, cloudFile(), outsideFile},
        {"the sync folder's Documents", true, documents, outsideFolder},
        {"the local ledger", false, localFile(), outsideFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(localFile());
        // The link itself, never what it points to.
        ASSERT_TRUE(QFileInfo(documents).isSymLink() ? QFile::remove(documents)
                                                     : QDir(documents).removeRecursively());
        // Only the synced-ledger case needs a real Documents folder to hold its link; in the
        // Documents case the link is Documents itself.
        if (c.link == cloudFile()) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        ASSERT_TRUE(QFile::link(c.target, c.link));
        useSyncFolder(c.sync);
        // Marking the cloud ready with sync on sends the first save to the synced path, where the
        // link waits.
        persistence->setCloudReady(c.sync);
        reports.clear();
        saveAndWait("{\"txns\":[]}");
        // With sync on, a write to all locations also meets the link, so two refusals are
        // reported.
        if (c.sync) {
            persistence->saveToAllLocationsPlaintext(text("{\"txns\":[]}"));
            persistence->waitForQueuedSaves();
        }
        ASSERT_TRUE(test::spinUntil([&] { return reports.size() == (c.sync ? 2 : 1); }));
        for (const QString &report : std::as_const(reports)) {
            EXPECT_TRUE(report.contains(QStringLiteral("is a link"))) << report.toStdString();
        }
        // Seeding the sync copy from the local file meets the same link. Its result is not checked
        // here, but the outside file and folder are checked after it.
        if (c.sync)
            persistence->seedCloudCopyFromLocal();
        EXPECT_EQ(test::readFile(outsideFile), QByteArray("the user's own notes"));
        EXPECT_EQ(test::fileMode(outsideFile), 0644);
        EXPECT_TRUE(QDir(outsideFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_EQ(test::fileMode(outsideFolder), 0755);
        // Only the link is removed; the outside file and folder stay for the next case.
        QFile::remove(c.link);
    }
}

// A name made by a rename lasts a power cut only with its folder on the disk:
// the ledger (local and synced), the kept copy and the settings file each
// have their folder flushed once the new file holds the name, and a flush
// that fails is a write that failed.
TEST_F(PersistenceFixture, EveryFileReplacedByARenameHasItsFolderFlushedAndAFailedFlushFailsIt)
{
    // flushedAfter returns true when the folder holding the given path is flushed after that path
    // has taken its new name.
    test::RecordedFolderFlushes flushes;
    useSyncFolder(false);
    EXPECT_TRUE(flushes.flushedAfter(localFile(), [&] { saveAndWait("{\"v\":1}"); }));
    EXPECT_TRUE(flushes.flushedAfter(cloudFile(), [&] {
        persistence->saveToAllLocationsPlaintext(text("{\"v\":2}"));
        persistence->waitForQueuedSaves();
    }));
    EXPECT_TRUE(flushes.flushedAfter(localFile() + EncryptedFilePersistence::replacedLedgerSuffix,
                                     [&] { EXPECT_TRUE(persistence->keepLedgerCopy()); }));
    const QString settings = QSettings().fileName();
    // A settings value is changed first, so deleting the key also rewrites the settings file, and
    // that file's folder must be flushed.
    QSettings().setValue(EncryptedFilePersistence::syncEnabledKey, true);
    EXPECT_TRUE(flushes.flushedAfter(settings, [&] { persistence->deleteLedgerKey(); }));

    // From here on, every folder flush fails with EIO.
    flushes.failWith(EIO);
    std::optional<QString> reported;
    persistence->setSaveReport(
        [&](const std::optional<QString> &failure) { reported = failure.value_or(QString()); });
    saveAndWait("{\"v\":3}");
    ASSERT_TRUE(test::spinUntil([&] { return reported.has_value(); }));
    EXPECT_TRUE(reported->contains(QStringLiteral("flushed"))) << reported->toStdString();
    // The kept copy's folder flush fails too, so keepLedgerCopy reports failure.
    EXPECT_FALSE(persistence->keepLedgerCopy());
}
