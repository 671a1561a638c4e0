#include "kestova/app/AppShell.h"
#include "kestova/app/RootView.h"
#include "kestova/app/SyncFolderNoticeBar.h"
#include "kestova/app/SyncFolderNoticeModel.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/services/EncryptedFilePersistence.h"

#include "AppTestSupport.h"
#include "common/DataStoreTestAccess.h"
#include "common/LedgerFixtures.h"
#include "common/ReviewScreenshot.h"
#include "store/StoreFakes.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace kestova;
using namespace kestova::test;

namespace {

// Signed in with sync on while the sync folder (a drive) is not there: the
// store reads this computer's copy, a file last saved at a known moment.
class SyncFolderNoticeTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        registerViews();
        ASSERT_TRUE(home.isValid());
        folder = home.filePath(QStringLiteral("usb-drive/Kestova Sync"));
        QSettings settings;
        settings.setValue(EncryptedFilePersistence::syncFolderKey, folder);
        settings.setValue(DataStore::syncEnabledKey, true);
        persistence->ledgerPath = home.filePath(QStringLiteral("ledger.enc"));
        QFile copy(persistence->ledgerPath);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("sealed");
        ASSERT_TRUE(copy.flush());
        savedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
        ASSERT_TRUE(copy.setFileTime(savedAt, QFileDevice::FileModificationTime));
        copy.close();
        persistence->fileExists = true;
        persistence->folderAway = true;
        persistence->answerLedger(generateLedger(40, 7));
        startStore();
        store->setLoggedIn(true);
    }
    void TearDown() override
    {
        root.reset();
        SheetFit::setScreenArea(nullptr);
        StoreTest::TearDown();
    }

    SyncFolderNoticeBar *showBar(QSize size = reviewLarge)
    {
        root = showRootAt(*store, size);
        return root->shell() ? root->shell()->findChild<SyncFolderNoticeBar *>() : nullptr;
    }

    QTemporaryDir home;
    QString folder;
    QDateTime savedAt;
    std::unique_ptr<RootView> root;
};

} // namespace

// Away, the model says which copy is shown (its place and when it was last
// saved) and which folder is missing; back but not settled, why; after both
// had changed, where the folder's own copy went, until dismissed.
TEST_F(SyncFolderNoticeTest, SaysWhichCopyIsShownAndWhatBecameOfBoth)
{
    ASSERT_TRUE(store->syncFolderAway());
    SyncFolderNoticeModel m(*store);
    EXPECT_EQ(m.kind(), SyncFolderNoticeModel::Kind::away);
    EXPECT_EQ(m.title(), SyncFolderNoticeModel::awayTitle);
    const QString detail = m.detail();
    for (const QString &said :
         {QDir::toNativeSeparators(folder), QDir::toNativeSeparators(persistence->ledgerPath),
          QStringLiteral("last saved 2 Mar 2026, 09:30")})
        EXPECT_TRUE(detail.contains(said)) << detail.toStdString() << " lacks " << said.toStdString();
    EXPECT_FALSE(m.problem());
    EXPECT_EQ(m.actionLabel(), SyncFolderNoticeModel::lookAgainLabel);

    // Back, but this computer's copy cannot be written there: said, and the
    // copy stays in use.
    ASSERT_TRUE(QDir().mkpath(folder));
    persistence->folderAway = false;
    QSignalSpy changes(&m, &SyncFolderNoticeModel::changed);
    m.act();
    ASSERT_TRUE(spinUntil([&] { return m.problem().has_value(); }));
    EXPECT_EQ(m.kind(), SyncFolderNoticeModel::Kind::away);
    EXPECT_EQ(m.title(), SyncFolderNoticeModel::stalledTitle);
    EXPECT_TRUE(m.problem()->contains(QStringLiteral("stays in use"))) << m.problem()->toStdString();
    EXPECT_GE(changes.count(), 1);

    // Settled with both changed: where the folder's copy was set aside.
    persistence->copyInUse = false;
    store->setCloudSync(false);
    DataStoreTestAccess::setSyncConflict(
        *store,
        {home.filePath(QStringLiteral("ledger-from-sync-folder-2026-03-14-101500.enc")),
         folder + QStringLiteral("/Documents/ledger.enc"), QDateTime(QDate(2026, 3, 13), QTime(18, 5))});
    EXPECT_EQ(m.kind(), SyncFolderNoticeModel::Kind::conflict);
    EXPECT_EQ(m.title(), SyncFolderNoticeModel::conflictTitle);
    EXPECT_TRUE(m.detail().contains(QStringLiteral("ledger-from-sync-folder-2026-03-14-101500.enc")));
    EXPECT_TRUE(m.detail().contains(QStringLiteral("last saved 13 Mar 2026, 18:05")));
    EXPECT_EQ(m.actionLabel(), SyncFolderNoticeModel::dismissLabel);
    m.act();
    EXPECT_EQ(m.kind(), SyncFolderNoticeModel::Kind::none);
    EXPECT_FALSE(store->syncConflict());
}

// The window says it above every screen for as long as it lasts, at both
// review sizes, and the strip goes once there is nothing to say.
TEST_F(SyncFolderNoticeTest, TheWindowSaysItAboveEveryScreenUntilItIsOver)
{
    SyncFolderNoticeBar *bar = showBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->titleLabel()->text(), SyncFolderNoticeModel::awayTitle);
    EXPECT_EQ(bar->detailLabel()->text(), bar->model().detail());
    EXPECT_FALSE(bar->problemLabel()->isVisible());
    EXPECT_EQ(bar->actionButton()->text(), SyncFolderNoticeModel::lookAgainLabel);
    // Below the bars, above the screen.
    const AppShell &shell = *root->shell();
    EXPECT_GE(bar->geometry().top(), shell.navigationBar()->mapTo(&shell, QPoint(0, 0)).y());
    EXPECT_LE(bar->geometry().bottom(), shell.detailArea()->geometry().top());
    QTest::qWait(50);
    writeReviewScreenshots(root.get(), QStringLiteral("shell-sync-folder-away"));

    for (const Section section : {Section::transactions, Section::settings}) {
        store->navigate(section);
        QCoreApplication::processEvents();
        EXPECT_TRUE(bar->isVisible());
    }
    store->navigate(Section::overview);

    DataStoreTestAccess::setSyncConflict(
        *store,
        {home.filePath(QStringLiteral("ledger-from-sync-folder-2026-03-14-101500.enc")),
         folder + QStringLiteral("/Documents/ledger.enc"), QDateTime(QDate(2026, 3, 13), QTime(18, 5))});
    persistence->copyInUse = false;
    store->setCloudSync(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->titleLabel()->text(), SyncFolderNoticeModel::conflictTitle);
    QTest::qWait(50);
    writeReviewScreenshots(root.get(), QStringLiteral("shell-sync-copies-both-changed"));

    bar->actionButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}
