#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/LedgerCipher.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include "common/DataStoreTestAccess.h"
#include "common/FileContents.h"
#include "store/StoreFakes.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace kestova;
using namespace kestova::test;

namespace {

Transaction awayTxn(const QString &merchant)
{
    Transaction t;
    t.id = QStringLiteral("t-") + merchant.left(8).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    t.merchant = merchant;
    t.date = QStringLiteral("2026-03-14");
    t.amount = -9.5;
    return t;
}

// A store over the real ledger files with sync on, whose sync folder is
// taken away and brought back by the test as a drive or a rename would.
class SyncFolderAwayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).removeRecursively() && QDir().mkpath(root.path()));
        secrets = std::make_shared<InMemorySecretStore>();
        // This computer's folder as a first start finds it.
        QDir local = QFileInfo(EncryptedFilePersistence(secrets, &clock).localLedgerURL()).absoluteDir();
        for (const QString &name : local.entryList({QStringLiteral("ledger*")}, QDir::Files))
            local.remove(name);
    }
    void TearDown() override
    {
        store.reset();
        files.reset();
        QSettings().clear();
    }

    DataStore &openStore()
    {
        store.reset();
        files = std::make_shared<EncryptedFilePersistence>(secrets, &clock);
        persistence = std::make_shared<FileLedgerPersistence>(files);
        store = std::make_unique<DataStore>(persistence, std::make_shared<FakeAuth>(),
                                            std::make_shared<FakeOCR>(), nullptr, &clock);
        EXPECT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
        return *store;
    }
    void add(const QString &merchant)
    {
        DataStoreTestAccess::mutate(*store, [&](AppData &data) { data.txns.prepend(awayTxn(merchant)); });
        store->saveNow();
        persistence->waitForQueuedSaves();
        // The save's report reaches the store.
        spinUntil([] { return false; }, 20);
    }
    // This computer's file holds "Before sync"; sync is turned on (the
    // folder gets that ledger) and an edit made while syncing goes to the
    // folder alone.
    void syncForAWhile()
    {
        openStore();
        add(QStringLiteral("Before sync"));
        ASSERT_FALSE(store->setSyncFolder(root.path()));
        store->setCloudSync(true);
        ASSERT_TRUE(spinUntil([&] { return store->toast() == DataStore::syncEnabledToast; }));
        add(QStringLiteral("Synced edit"));
        ASSERT_EQ(merchantsIn(syncedFile()),
                  (QStringList{QStringLiteral("Synced edit"), QStringLiteral("Before sync")}));
        ASSERT_EQ(merchantsIn(localFile()), QStringList{QStringLiteral("Before sync")});
    }

    QString syncedFile() const { return root.path() + QStringLiteral("/Documents/ledger.enc"); }
    QString localFile() const { return files->localLedgerURL(); }
    // The merchants of the ledger sealed in `path`, newest first; empty
    // when it does not open.
    QStringList merchantsIn(const QString &path) const
    {
        const std::optional<QByteArray> key = secrets->read(EncryptedFilePersistence::ledgerKeyAccount).data;
        const std::optional<QByteArray> plain =
            LedgerCipher::open(readFile(path), key.value_or(QByteArray()));
        QStringList merchants;
        if (!plain)
            return merchants;
        for (const Transaction &t : AppData::decode(*plain).txns)
            merchants.append(t.merchant);
        return merchants;
    }
    QStringList shown() const
    {
        QStringList merchants;
        for (const Transaction &t : store->data().txns)
            merchants.append(t.merchant);
        return merchants;
    }
    // The folder comes back; the store finds it at its next look.
    void bringBack(const QByteArray &syncedBytes)
    {
        ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/Documents")));
        if (!syncedBytes.isEmpty()) {
            QFile file(syncedFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(syncedBytes);
        }
        clock.advance(DataStore::syncFolderLookInterval);
        ASSERT_TRUE(spinUntil([&] { return !store->syncFolderAway(); }, 20000));
        persistence->waitForQueuedSaves();
    }

    ManualClock clock;
    QTemporaryDir root{testHome() + QStringLiteral("/sync-XXXXXX")};
    std::shared_ptr<InMemorySecretStore> secrets;
    std::shared_ptr<EncryptedFilePersistence> files;
    std::shared_ptr<FileLedgerPersistence> persistence;
    std::unique_ptr<DataStore> store;
};

} // namespace

// Sync on and the folder gone at the start (a drive not connected): this
// computer's copy is shown and said to be in use, with its place and the
// time it was last saved; sync does not claim to have synced, nothing is
// written where the folder was, and edits made meanwhile stay in that copy
// across a restart.
TEST_F(SyncFolderAwayTest, MissingAtTheStartThisComputersCopyIsShownAndSaidToBe)
{
    syncForAWhile();
    ASSERT_TRUE(QDir(root.path()).removeRecursively());

    DataStore &s = openStore();
    EXPECT_TRUE(DataStore::syncEnabled());
    EXPECT_TRUE(s.syncFolderAway());
    EXPECT_TRUE(s.loadResolved());
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Before sync")});
    EXPECT_FALSE(s.lastSyncDate()) << "nothing was synced";
    EXPECT_EQ(s.localCopyPath(), localFile());
    EXPECT_EQ(s.localCopySavedAt(), QFileInfo(localFile()).lastModified());
    EXPECT_EQ(s.ledgerPlace(), QStringLiteral("on this computer"));
    EXPECT_EQ(s.ledgerLocation(), localFile());

    QSignalSpy told(&s, &DataStore::syncFolderNoticeChanged);
    add(QStringLiteral("Away edit"));
    EXPECT_GE(told.count(), 1) << "the time it was last saved moves on";
    EXPECT_EQ(merchantsIn(localFile()),
              (QStringList{QStringLiteral("Away edit"), QStringLiteral("Before sync")}));
    EXPECT_FALSE(QFileInfo::exists(root.path())) << "written where the folder was";

    // Still away at the next start: the edits are there, and still said to be.
    clock.advance(DataStore::syncFolderLookInterval * 3);
    DataStore &again = openStore();
    EXPECT_TRUE(again.syncFolderAway());
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Away edit"), QStringLiteral("Before sync")}));
}

// Once the folder is back the copy with the newer edits is kept: the
// folder's when nothing was edited here, this computer's when it holds the
// edits made meanwhile. Where both changed since they last agreed, this
// computer's is kept, the folder's is set aside unchanged and the user is
// told where; nothing is lost.
TEST_F(SyncFolderAwayTest, WhenTheFolderIsBackTheNewerCopyIsKeptAndNothingIsLost)
{
    enum class Back { asItWas, changedElsewhere, empty, likeThisComputers };
    const struct {
        const char *label;
        bool editedHere;
        Back back;
        QStringList shownAfter;
        bool bothChanged;
    } cases[] = {
        {"no edits here, the folder back as it was",
         false,
         Back::asItWas,
         {QStringLiteral("Synced edit"), QStringLiteral("Before sync")},
         false},
        {"no edits here, the folder changed elsewhere meanwhile",
         false,
         Back::changedElsewhere,
         {QStringLiteral("Elsewhere"), QStringLiteral("Synced edit"), QStringLiteral("Before sync")},
         false},
        {"edits here, the folder back empty",
         true,
         Back::empty,
         {QStringLiteral("Away edit"), QStringLiteral("Before sync")},
         false},
        {"the folder back holding this computer's very ledger",
         false,
         Back::likeThisComputers,
         {QStringLiteral("Before sync")},
         false},
        {"edits here, the folder back as it was",
         true,
         Back::asItWas,
         {QStringLiteral("Away edit"), QStringLiteral("Before sync")},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        syncForAWhile();
        QByteArray synced = readFile(syncedFile());
        if (c.back == Back::changedElsewhere) {
            // Another computer adds a record while this one cannot see it.
            add(QStringLiteral("Elsewhere"));
            synced = readFile(syncedFile());
        }
        ASSERT_TRUE(QDir(root.path()).removeRecursively());
        openStore();
        ASSERT_TRUE(store->syncFolderAway());
        if (c.editedHere)
            add(QStringLiteral("Away edit"));
        const QStringList local = merchantsIn(localFile());
        if (c.back == Back::likeThisComputers)
            synced = readFile(localFile());

        bringBack(c.back == Back::empty ? QByteArray() : synced);
        EXPECT_EQ(shown(), c.shownAfter);
        // The folder holds what is shown, and saves go there again.
        EXPECT_EQ(merchantsIn(syncedFile()), c.shownAfter);
        EXPECT_EQ(store->ledgerLocation(), syncedFile());
        EXPECT_TRUE(store->lastSyncDate());
        EXPECT_FALSE(persistence->localCopyInUse());
        // This computer's file is left as it was.
        EXPECT_EQ(merchantsIn(localFile()), local);
        if (c.bothChanged) {
            ASSERT_TRUE(store->syncConflict());
            const DataStore::SyncConflict &conflict = *store->syncConflict();
            EXPECT_EQ(readFile(conflict.keptAside), synced) << "set aside unchanged";
            EXPECT_EQ(QFileInfo(conflict.keptAside).absolutePath(), QFileInfo(localFile()).absolutePath());
            EXPECT_EQ(fileMode(conflict.keptAside), 0600);
            EXPECT_EQ(conflict.syncedLedger, syncedFile());
            store->dismissSyncConflict();
            EXPECT_FALSE(store->syncConflict());
        } else {
            EXPECT_FALSE(store->syncConflict());
            EXPECT_EQ(QDir(QFileInfo(localFile()).absolutePath())
                          .entryList({QStringLiteral("ledger-from-sync-folder-*")}, QDir::Files),
                      QStringList());
        }
        add(QStringLiteral("After"));
        EXPECT_EQ(merchantsIn(syncedFile()).value(0), QStringLiteral("After"));
    }
}

// A folder that goes while Kestova runs (renamed away and back): the edit
// made meanwhile is saved on this computer, never into the folder's old
// place, and reaches the folder once it is back; the folder's copy was this
// run's own last write, so nothing else changed and nothing is set aside.
TEST_F(SyncFolderAwayTest, AFolderThatGoesWhileRunningGetsTheEditsMadeMeanwhile)
{
    syncForAWhile();
    const QString away = root.path() + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(root.path(), away));
    add(QStringLiteral("Made while away"));
    EXPECT_TRUE(store->syncFolderAway());
    EXPECT_EQ(merchantsIn(localFile()).value(0), QStringLiteral("Made while away"));
    EXPECT_EQ(merchantsIn(away + QStringLiteral("/Documents/ledger.enc")).value(0),
              QStringLiteral("Synced edit"));

    ASSERT_TRUE(QDir().rename(away, root.path()));
    bringBack({});
    EXPECT_FALSE(store->syncConflict());
    EXPECT_EQ(store->toast(), DataStore::syncBackWithEditsToast);
    EXPECT_EQ(merchantsIn(syncedFile()),
              (QStringList{QStringLiteral("Made while away"), QStringLiteral("Synced edit"),
                           QStringLiteral("Before sync")}));
}
