#include "common/ReviewScreenshot.h"
#include "store/StoreFakes.h"

#include "kestova/app/AppShell.h"
#include "kestova/app/RootView.h"
#include "kestova/app/SaveFailureBar.h"
#include "kestova/app/SaveFailureModel.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

using namespace kestova;
using namespace kestova::test;

namespace {

const QString fullDiskReason =
    QStringLiteral("could not write /home/ada/.local/share/Kestova/ledger.enc (No space left on device)");

// The main window's content over a store whose saves the test reports.
class SaveFailureTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        registerViews();
        startStore();
        persistence->reportWaitedWrites = true;
    }
    void TearDown() override
    {
        root.reset();
        SheetFit::setScreenArea(nullptr);
        StoreTest::TearDown();
    }

    RootView &showRoot()
    {
        const QRect area(QPoint(0, 0), reviewLarge);
        SheetFit::setScreenArea([area](const QWidget *) { return area; });
        root = std::make_unique<RootView>(*store);
        root->resize(reviewLarge);
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        return *root;
    }
    SaveFailureBar *bar() const { return root && root->shell() ? root->shell()->saveFailureBar() : nullptr; }

    std::unique_ptr<RootView> root;
};

} // namespace

TEST_F(SaveFailureTest, AFailureBeforeSignInIsShownAfterItAndStaysUntilASaveSucceeds)
{
    // The disk is full from the start: the first save fails while the
    // sign-in screen, which draws no toasts, is up.
    showRoot();
    ASSERT_NE(root->loginView(), nullptr);
    persistence->saveReport(fullDiskReason);
    store->setLoggedIn(true);
    QCoreApplication::processEvents();
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->titleLabel()->text(), SaveFailureModel::title);
    const QString detail = bar()->detailLabel()->text();
    EXPECT_TRUE(detail.contains(fullDiskReason)) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("kept in memory"))) << detail.toStdString();

    // Not a toast: it outlives every toast.
    manualClock.advance(DataStore::toastLifetime * 3);
    EXPECT_FALSE(store->toast());
    EXPECT_TRUE(bar()->isVisible());
    // Between the bars and the screen, across the window.
    AppShell &shell = *root->shell();
    EXPECT_GE(bar()->geometry().top(), shell.navigationBar()->parentWidget()->geometry().bottom());
    EXPECT_GE(shell.detailArea()->geometry().top(), bar()->geometry().bottom());
    EXPECT_EQ(bar()->width(), shell.width());
    writeReviewScreenshots(root.get(), QStringLiteral("shell-save-failing"));

    // Retry while the disk is still full: the bar stays and says so.
    persistence->waitedWriteFailure = fullDiskReason;
    QTest::mouseClick(bar()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !bar()->model().retrying(); }));
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->retryButton()->text(), SaveFailureModel::retryLabel);
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(*store->toast(), QStringLiteral("Still not saved \u2014 ") + fullDiskReason + u'.');

    // Room again: Retry writes, and the bar goes.
    persistence->waitedWriteFailure.reset();
    QTest::mouseClick(bar()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !bar()->model().retrying(); }));
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_EQ(store->toast(), DataStore::savedAgainToast);
    EXPECT_EQ(persistence->saved.last().txns.size(), store->data().txns.size());

    // A later failure brings it back, whichever screen is shown.
    store->navigate(Section::transactions);
    persistence->saveReport(fullDiskReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar()->isVisible());
}
