/*
 * Drives the insights screen through its widgets on a started store. Each test plants a ledger and
 * analysis history, builds the view with makeView, then reads card labels, presses keys or clicks,
 * and checks the store and the history sheet. The sheet is reached only through the view's
 * historySheet accessor, which the tests expect to become null after the sheet closes, so closing
 * is awaited with spinUntil. Clearing goes through a confirmation box whose buttons the sheet
 * exposes.
 */
#include "OverviewTestSupport.h"

#include "common/ReviewScreenshot.h"
#include "common/TestSupport.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/ShrinkingLabel.h"
#include "kestova/components/StatCard.h"
#include "kestova/screens/overview/AnalysisHistorySheet.h"
#include "kestova/screens/overview/InsightsView.h"

#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// Builds one stored run stamped at when. With withChanges it carries two receipt edits (c1 with
// two field changes, c2 with one) and receiptsEnriched set to 2. Every run, with or without
// changes, gets the same two insights, watch first and tools second.
AnalysisRun storedRun(const QString &id, const QDateTime &when, bool withChanges)
{
    AnalysisRun r;
    r.id = id;
    r.date = toTimeStamp(when);
    if (withChanges) {
        r.receiptChanges = {
            {QStringLiteral("c1"),
             QStringLiteral("Blue Bottle Coffee"),
             {{QStringLiteral("Amount"), QStringLiteral("$12.00"), QStringLiteral("$21.00")},
              {QStringLiteral("Category"), QStringLiteral("Other"),
               QStringLiteral("Meals & Entertainment")}}},
            {QStringLiteral("c2"),
             QStringLiteral("Staples"),
             {{QStringLiteral("Merchant"), QStringLiteral("STAPLES #0042"), QStringLiteral("Staples")}}}};
        r.receiptsEnriched = 2;
    }
    Insight tools;
    tools.tag = Insight::Tag::Opportunity;
    tools.title = QStringLiteral("Subscriptions cost $1,404 a year");
    tools.impact = QStringLiteral("$1,404/yr");
    tools.action = QStringLiteral("Review tools");
    // watch starts as a copy of tools, so it keeps the same action text; only its tag, title and
    // impact differ.
    Insight watch = tools;
    watch.tag = Insight::Tag::Watch;
    watch.title = QStringLiteral("Payroll is your largest cost");
    watch.impact = QStringLiteral("$4,200");
    r.insights = {watch, tools};
    return r;
}

} // namespace

class InsightsViewTest : public OverviewTest {
protected:
    // The screen goes before the store it reads.
    void TearDown() override
    {
        column.reset();
        OverviewTest::TearDown();
    }

    // The model reads the fixture's store with US English formatting and UTC. At 1280x860 the
    // insight grid lays out the three columns checked below. The view is handed to column, which
    // TearDown resets before the store goes.
    InsightsView *makeView()
    {
        auto *view = new InsightsView(std::make_unique<InsightsModel>(*store, english, utc));
        column = std::make_unique<ShellColumn>(view);
        column->show(QSize(1280, 860));
        return view;
    }

    void plantHistory()
    {
        // Three January transactions: two expenses under Payroll and Travel, and one Revenue
        // income.
        plant([&](AppData &data) {
            data.txns = {
                txn(QStringLiteral("a"), QStringLiteral("2026-01-04"), -420, QStringLiteral("Payroll")),
                txn(QStringLiteral("b"), QStringLiteral("2026-01-06"), -80, QStringLiteral("Travel")),
                txn(QStringLiteral("c"), QStringLiteral("2026-01-09"), 2400, QStringLiteral("Revenue"))};
            // r1 is dated now and has receipt changes. r2 is three days older and has none; it is
            // the run the history test unfolds first.
            data.analysisHistory = {storedRun(QStringLiteral("r1"), manualClock.now(), true),
                                    storedRun(QStringLiteral("r2"), manualClock.now().addDays(-3), false)};
            data.lastAnalysisDate = toTimeStamp(manualClock.now());
        });
        // The date is also passed through the store's own setter, besides the planted
        // lastAnalysisDate field.
        store->setLastAnalysisDate(manualClock.now());
    }

    std::unique_ptr<ShellColumn> column;
};

TEST_F(InsightsViewTest, ShowsCountsAndCardsAndActionsNavigate)
{
    plantHistory();
    InsightsView *view = makeView();
    // The counts come from plantHistory: three transactions, two categories with Revenue left out,
    // and two stored runs.
    EXPECT_EQ(view->transactionsCard()->value(), QStringLiteral("3"));
    EXPECT_EQ(view->categoriesCard()->value(), QStringLiteral("2"));
    EXPECT_EQ(view->lastAnalysisCard()->runCountLabel()->text(), QStringLiteral("2 runs"));
    EXPECT_TRUE(view->lastAnalysisCard()->chevron()->isVisibleTo(view));
    EXPECT_TRUE(
        view->lastAnalysisCard()->dateLabel()->text().startsWith(QStringLiteral("Jan 15, 2026 \u00b7 ")));
    ASSERT_EQ(view->actionButtons().size(), 4);
    EXPECT_EQ(view->insightGrid()->columnCount(), 3);
    writeReviewScreenshots(&column->area, QStringLiteral("insights"));

    // Tab reaches each action; Return opens its screen.
    QPushButton *taxes = view->actionButtons()[2];
    // The third action is the taxes link. It must accept Tab focus so that Return reaches it
    // without the mouse.
    EXPECT_EQ(taxes->text(), QStringLiteral("Open taxes \u2192"));
    EXPECT_TRUE(taxes->focusPolicy() & Qt::TabFocus);
    taxes->setFocus();
    QTest::keyClick(taxes, Qt::Key_Return);
    // Events are flushed before the section is read, so any queued navigation has landed.
    QCoreApplication::processEvents();
    EXPECT_EQ(store->section(), Section::taxes);
}

TEST_F(InsightsViewTest, TheLastAnalysisCardOpensAnEmptyHistory)
{
    // Nothing is planted, so there are no runs: the card shows the never-run text and hides its
    // run count and chevron.
    InsightsView *view = makeView();
    EXPECT_EQ(view->lastAnalysisCard()->dateLabel()->text(), QStringLiteral("Never run"));
    EXPECT_FALSE(view->lastAnalysisCard()->runCountLabel()->isVisibleTo(view));
    EXPECT_FALSE(view->lastAnalysisCard()->chevron()->isVisibleTo(view));

    view->lastAnalysisCard()->setFocus();
    // Space on the focused card opens the sheet, just as a mouse click does in the next test.
    QTest::keyClick(view->lastAnalysisCard(), Qt::Key_Space);
    AnalysisHistorySheet *sheet = view->historySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet is window-modal. With no runs it shows the empty state and only the Done button.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->emptyState()->isVisible());
    EXPECT_FALSE(sheet->clearButton()->isVisible());
    EXPECT_TRUE(sheet->doneButton()->isVisible());

    // Escape is "Done".
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // The sheet pointer is cleared only after the close finishes, so the test polls for it.
    EXPECT_TRUE(spinUntil([&] { return view->historySheet() == nullptr; }));
}

TEST_F(InsightsViewTest, ClearingAsksFirstAndCancelKeepsTheHistory)
{
    plantHistory();
    InsightsView *view = makeView();
    QTest::mouseClick(view->lastAnalysisCard(), Qt::LeftButton);
    AnalysisHistorySheet *sheet = view->historySheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->runList()->isVisible());
    // Two rows, one per stored run, before anything is unfolded.
    EXPECT_EQ(sheet->model().rowCount(), 2);

    // The run without receipt changes unfolds to its insights from the keyboard.
    sheet->runList()->setFocus();
    // Row 1 is r2. Unfolding it adds its two insight rows, taking the count from 2 to 4.
    sheet->runList()->setCurrentIndex(sheet->model().index(1));
    QTest::keyClick(sheet->runList(), Qt::Key_Space);
    EXPECT_EQ(sheet->model().rowCount(), 4);
    // Row 0, r1, then unfolds too and adds two more rows, taking the count from 4 to 6.
    sheet->runList()->setCurrentIndex(sheet->model().index(0));
    QTest::keyClick(sheet->runList(), Qt::Key_Space);
    EXPECT_EQ(sheet->model().rowCount(), 6);
    writeReviewScreenshot(sheet, QStringLiteral("insights-history"));

    sheet->clearButton()->click();
    QMessageBox *confirm = sheet->confirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Clear analysis history?"));
    // Cancel is the default button, so a stray Return keeps the history.
    EXPECT_EQ(confirm->defaultButton(), sheet->confirmCancelButton());
    // Return takes the default: Cancel.
    QTest::keyClick(confirm, Qt::Key_Return);
    QCoreApplication::processEvents();
    // After Cancel, both the stored history and the card still show the two runs.
    EXPECT_EQ(store->data().analysisHistory.size(), 2);
    EXPECT_EQ(view->lastAnalysisCard()->runCountLabel()->text(), QStringLiteral("2 runs"));

    // The first confirmation must be gone before the second click, so the checks below see a new
    // box rather than the cancelled one.
    ASSERT_TRUE(spinUntil([&] { return sheet->confirmation() == nullptr; }));
    sheet->clearButton()->click();
    ASSERT_NE(sheet->confirmation(), nullptr);
    sheet->confirmClearButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->data().analysisHistory.isEmpty());
    // Confirming empties the stored history but keeps the sheet open, now in its empty state with
    // no Clear button. The card falls back to the never-run text even though a last analysis date
    // was set.
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
    EXPECT_TRUE(sheet->emptyState()->isVisible());
    EXPECT_FALSE(sheet->clearButton()->isVisible());
    EXPECT_EQ(view->lastAnalysisCard()->dateLabel()->text(), QStringLiteral("Never run"));
    EXPECT_FALSE(view->lastAnalysisCard()->runCountLabel()->isVisibleTo(view));
}
