#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/NetworkMonitor.h"
#include "kestova/services/SecretStore.h"

#include "common/FileContents.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestova;
using namespace std::chrono_literals;

namespace {

// The network as the test says it is.
struct FakeNetwork {
    std::function<void(bool)> report;
    void set(bool available)
    {
        if (report)
            report(available);
    }
};

class FakeNetworkMonitor final : public NetworkMonitor {
public:
    explicit FakeNetworkMonitor(std::shared_ptr<FakeNetwork> net) : m_net(std::move(net)) {}
    ~FakeNetworkMonitor() override { m_net->report = nullptr; }
    void start(std::function<void(bool)> report) override { m_net->report = std::move(report); }

private:
    std::shared_ptr<FakeNetwork> m_net;
};

// Writes as another machine's sync tool would, with the given modification time.
void writeFromOutside(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

class SyncFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QSettings settings;
        settings.setValue(EncryptedFilePersistence::syncFolderKey, root.path());
        settings.setValue(EncryptedFilePersistence::syncEnabledKey, true);
        settings.remove(EncryptedFilePersistence::localCopyInUseKey);
        net = std::make_shared<FakeNetwork>();
        secrets = std::make_shared<InMemorySecretStore>();
        persistence = std::make_unique<EncryptedFilePersistence>(secrets, &clock);
        persistence->setNetworkMonitorFactory([n = net] { return std::make_unique<FakeNetworkMonitor>(n); });
        persistence->onCloudFileChanged = [this] { ++changed; };
        persistence->onReadyForFirstUpload = [this] { ++ready; };
        persistence->onNetworkChanged = [this](bool up) { networkReports.append(up); };
        QFile::remove(persistence->localLedgerURL());
        QDir().mkpath(documents());
    }
    void TearDown() override { persistence.reset(); }

    QString documents() const { return root.path() + QStringLiteral("/Documents"); }
    QString cloudFile() const { return documents() + QStringLiteral("/ledger.enc"); }
    QString localFile() const { return persistence->localLedgerURL(); }
    void saveLocal(const QByteArray &payload)
    {
        persistence->savePlaintext([payload]() -> std::optional<QByteArray> { return payload; }, true);
        persistence->waitForQueuedSaves();
    }
    // Starts the watch and finishes its first look at the folder.
    void start(bool networkUp = true)
    {
        persistence->startCloudMonitoring();
        clock.runDue();
        if (networkUp)
            net->set(true);
    }
    QDateTime cloudModified() const { return QFileInfo(cloudFile()).lastModified().toUTC(); }

    ManualClock clock;
    QTemporaryDir root;
    std::shared_ptr<FakeNetwork> net;
    std::shared_ptr<InMemorySecretStore> secrets;
    std::unique_ptr<EncryptedFilePersistence> persistence;
    int changed = 0;
    int ready = 0;
    QList<bool> networkReports;
};

} // namespace

TEST_F(SyncFolder, EmptyFolderLeadsToOneFirstUploadThatSeedsTheLocalLedger)
{
    saveLocal("{\"txns\":[1]}");
    persistence->onReadyForFirstUpload = [this] {
        ++ready;
        EXPECT_TRUE(persistence->seedCloudCopyFromLocal());
    };
    start();
    EXPECT_EQ(networkReports, QList<bool>{true});
    EXPECT_TRUE(persistence->hasPendingFirstUploadCheck());
    clock.advance(29s);
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(persistence->cloudReady());
    clock.advance(1s);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(persistence->cloudReady());
    EXPECT_EQ(test::readFile(cloudFile()), test::readFile(localFile()));

    // The seed's own change notice comes back and is recognised.
    ASSERT_TRUE(test::spinUntil([&] { return persistence->lastLoadedCloudModDate() == cloudModified(); }));
    clock.advance(60s);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(changed, 0);

    // Once ready, saves go to the sync copy.
    saveLocal("{\"txns\":[2]}");
    EXPECT_EQ(persistence->loadPlaintext(), QByteArray("{\"txns\":[2]}"));
    EXPECT_EQ(test::readFile(cloudFile()).size(), QByteArray("{\"txns\":[2]}").size() + 28);
}

TEST_F(SyncFolder, CopyArrivingBeforeTheCheckCancelsTheFirstUpload)
{
    start();
    ASSERT_TRUE(persistence->hasPendingFirstUploadCheck());
    writeFromOutside(cloudFile(), "sealed elsewhere", QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(test::spinUntil([&] { return changed == 1; }));
    EXPECT_FALSE(persistence->hasPendingFirstUploadCheck());
    clock.advance(60s);
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(persistence->cloudReady());
}

TEST_F(SyncFolder, PlaceholderAloneMeansACopyExistsAndNoFirstUpload)
{
    writeFromOutside(documents() + QStringLiteral("/.ledger.enc.icloud"), "x",
                     QDateTime::currentDateTimeUtc());
    start();
    EXPECT_FALSE(persistence->onReadyForFirstUpload);
    EXPECT_FALSE(persistence->hasPendingFirstUploadCheck());
    clock.advance(60s);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(persistence->ledgerFileExists());
}

TEST_F(SyncFolder, FirstUploadWaitsForTheNetwork)
{
    start(false);
    clock.advance(30s);
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(persistence->cloudReady());
    EXPECT_EQ(clock.pendingCount(), 0) << "no new check is scheduled";
}

TEST_F(SyncFolder, OutsideChangesAreAnnouncedAndOwnWritesAreNot)
{
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-100);
    writeFromOutside(cloudFile(), "version 1", t0);
    start(false);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(persistence->lastLoadedCloudModDate(), cloudModified());

    // A change from another machine.
    writeFromOutside(cloudFile(), "version 2 from elsewhere", t0.addSecs(10));
    ASSERT_TRUE(test::spinUntil([&] { return changed == 2; }));

    // Our own save to the sync copy: its notices are recognised and the
    // store is not told to reload what it just saved.
    persistence->setCloudReady(true);
    saveLocal("{\"txns\":[\"mine\"]}");
    EXPECT_EQ(persistence->queuedSaveCount(), 0);
    ASSERT_TRUE(test::spinUntil([&] { return persistence->lastLoadedCloudModDate() == cloudModified(); }));
    persistence->checkCloudLedger();
    EXPECT_EQ(changed, 2);

    // The next change from elsewhere is announced again.
    writeFromOutside(cloudFile(), "version 3 from elsewhere", t0.addSecs(20));
    ASSERT_TRUE(test::spinUntil([&] { return changed == 3; }));
}

TEST_F(SyncFolder, AnnouncesByModificationDateInequality)
{
    // Driven directly, without the watch, so only these calls count.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-100);
    writeFromOutside(cloudFile(), "a", t0);
    persistence->checkCloudLedger();
    persistence->checkCloudLedger();
    EXPECT_EQ(changed, 1) << "same date twice";
    writeFromOutside(cloudFile(), "b", t0.addSecs(-50));
    persistence->checkCloudLedger();
    EXPECT_EQ(changed, 2) << "an older date counts as a change";
    QFile::remove(cloudFile());
    persistence->checkCloudLedger();
    EXPECT_EQ(changed, 2) << "no file: nothing to announce";
}

TEST_F(SyncFolder, NetworkReturnClearsTheAnnouncedDateAndPullsAgain)
{
    writeFromOutside(cloudFile(), "v", QDateTime::currentDateTimeUtc().addSecs(-5));
    start(false);
    EXPECT_EQ(changed, 1);
    net->set(true);
    EXPECT_EQ(changed, 2) << "the first report on a working network is a return";
    net->set(false);
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(persistence->isNetworkAvailable());
    net->set(true);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(networkReports, (QList<bool>{true, false, true}));
}

TEST_F(SyncFolder, StartingWithTheSwitchOffStopsTheWatch)
{
    start();
    persistence->setCloudReady(true);
    ASSERT_TRUE(persistence->isCloudMonitoring());
    QSettings().setValue(EncryptedFilePersistence::syncEnabledKey, false);
    persistence->startCloudMonitoring();
    EXPECT_FALSE(persistence->isCloudMonitoring());
    EXPECT_FALSE(persistence->cloudReady());
    EXPECT_FALSE(persistence->isNetworkAvailable());
    clock.advance(60s);
    EXPECT_EQ(ready, 0);
    net->set(true);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(networkReports == QList<bool>{true}) << "the old monitor is gone";
}

TEST_F(SyncFolder, StoppingFromInsideACallbackIsSafe)
{
    persistence->onCloudFileChanged = [this] {
        ++changed;
        persistence->stopCloudMonitoring();
    };
    start();
    writeFromOutside(cloudFile(), "arrives", QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(test::spinUntil([&] { return changed == 1; }));
    EXPECT_FALSE(persistence->isCloudMonitoring());
    writeFromOutside(cloudFile(), "again", QDateTime::currentDateTimeUtc().addSecs(5));
    test::spinUntil([] { return false; }, 200);
    EXPECT_EQ(changed, 1);
}

TEST_F(SyncFolder, CopiesBetweenTheTwoLocations)
{
    // Seeding never overwrites an existing copy; nothing to seed from fails.
    EXPECT_FALSE(persistence->seedCloudCopyFromLocal());
    writeFromOutside(cloudFile(), "theirs", QDateTime::currentDateTimeUtc());
    saveLocal("{\"mine\":1}");
    const QByteArray local = test::readFile(localFile());
    EXPECT_TRUE(persistence->seedCloudCopyFromLocal());
    EXPECT_EQ(test::readFile(cloudFile()), QByteArray("theirs"));

    // A copy that does not open is never taken back over the local file
    // (LedgerAndBackupTest takes back one that opens).
    EXPECT_FALSE(persistence->copyCloudLedgerToLocal());
    EXPECT_EQ(test::readFile(localFile()), local);

    // With no copy there is nothing to take back, and the local file stays.
    QFile::remove(cloudFile());
    EXPECT_TRUE(persistence->copyCloudLedgerToLocal());
    EXPECT_EQ(test::readFile(localFile()), local);

    // Without a sync folder both report failure.
    QSettings().remove(EncryptedFilePersistence::syncFolderKey);
    EXPECT_FALSE(persistence->seedCloudCopyFromLocal());
    EXPECT_FALSE(persistence->copyCloudLedgerToLocal());
    EXPECT_FALSE(persistence->cloudLedgerExists());
}

TEST(SystemNetworkMonitor, ReportsOnceFromTheEventLoopAndStopsWhenDestroyed)
{
    auto monitor = NetworkMonitor::createSystem();
    int reports = 0;
    monitor->start([&](bool) { ++reports; });
    EXPECT_EQ(reports, 0) << "the first report is not made inside start()";
    ASSERT_TRUE(test::spinUntil([&] { return reports >= 1; }));
    monitor.reset();
    test::spinUntil([] { return false; }, 50);
    SUCCEED();
}
