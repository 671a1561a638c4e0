#include "kestova/app/KestovaApp.h"
#include "kestova/app/InspectorWindows.h"
#include "kestova/app/RootView.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include "common/DataStoreTestAccess.h"
#include "store/StoreFakes.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

using namespace kestova;
using namespace kestova::test;

namespace {

// The application over the real encrypted ledger file (key in memory).
class KestovaAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        secrets = std::make_shared<InMemorySecretStore>();
        auto files = std::make_shared<EncryptedFilePersistence>(secrets, &manualClock);
        QFile::remove(files->localLedgerURL());
        auto store = std::make_unique<DataStore>(std::make_shared<FileLedgerPersistence>(files),
                                                 std::make_shared<FakeAuth>(), std::make_shared<FakeOCR>(),
                                                 nullptr, &manualClock);
        ASSERT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
        app = std::make_unique<KestovaApp>(std::move(store));
    }
    void TearDown() override
    {
        app.reset();
        QSettings().clear();
    }

    // An edit still waiting for its debounced save.
    void editWithoutSaving(const QString &merchant)
    {
        DataStoreTestAccess::mutate(app->store(), [&](AppData &data) {
            Transaction t;
            t.id = QStringLiteral("t-1");
            t.merchant = merchant;
            data.txns = {t};
        });
        app->store().scheduleCommit();
        ASSERT_TRUE(app->store().hasPendingCommit());
    }

    QString merchantOnDisk()
    {
        const std::optional<AppData> data = EncryptedFilePersistence(secrets, &manualClock).load();
        return data && !data->txns.isEmpty() ? data->txns[0].merchant : QString();
    }

    ManualClock manualClock;
    std::shared_ptr<InMemorySecretStore> secrets;
    std::unique_ptr<KestovaApp> app;
};

} // namespace

TEST_F(KestovaAppTest, MainWindowMenuAndInspectorWindows)
{
    MainWindow &window = app->mainWindow();
    EXPECT_EQ(window.size(), QSize(1280, 860));
    EXPECT_NE(window.rootView(), nullptr);
    const QList<QAction *> menus = window.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    const QList<QAction *> items = menus[0]->menu()->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("About Kestova"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Check for Updates\u2026"));
    // No feed address is set: no check can start.
    EXPECT_FALSE(items[1]->isEnabled());

    QWidget *inspector = app->inspectors().open(QStringLiteral("t-1"));
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->windowTitle(), QStringLiteral("Extraction Inspector"));
    EXPECT_EQ(inspector->size(), QSize(1160, 700));
    EXPECT_EQ(app->inspectors().open(QStringLiteral("t-1")), inspector);
    EXPECT_NE(app->inspectors().open(QStringLiteral("t-2")), inspector);
    EXPECT_EQ(app->inspectors().count(), 2);
}

TEST_F(KestovaAppTest, ClosingTheMainWindowPutsThePendingEditOnDisk)
{
    editWithoutSaving(QStringLiteral("Typed last"));
    app->mainWindow().show();
    app->mainWindow().close();
    EXPECT_FALSE(app->store().hasPendingCommit());
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("Typed last"));
}

TEST_F(KestovaAppTest, QuittingPutsThePendingEditOnDisk)
{
    editWithoutSaving(QStringLiteral("Before quit"));
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("Before quit"));

    // And the application going away writes whatever is still waiting.
    editWithoutSaving(QStringLiteral("At exit"));
    app.reset();
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("At exit"));
}

TEST_F(KestovaAppTest, HidingWritesThePendingEditAndBecomingActiveChangesNothingElse)
{
    app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(merchantOnDisk().isEmpty());
    editWithoutSaving(QStringLiteral("Hidden"));
    app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(app->store().hasPendingCommit());
    app->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(app->store().hasPendingCommit());
    dynamic_cast<LedgerFileAccess &>(app->store().persistence()).waitForQueuedSaves();
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("Hidden"));
}
