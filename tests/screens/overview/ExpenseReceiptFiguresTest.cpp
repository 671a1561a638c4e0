// One hardware-store receipt read into the ledger: an expense and the Paid
// invoice its items became. The dashboard and the report count the expense
// and no revenue, and the report's invoice figures agree with its profit and
// loss (no purchase is revenue collected).
#include "OverviewTestSupport.h"

#include "common/FakeScreenContext.h"
#include "common/ReviewScreenshot.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/KPICard.h"
#include "kestova/metrics/Metrics.h"
#include "kestova/screens/overview/OverviewView.h"
#include "kestova/screens/overview/ReportsView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// SetUp stores one expense transaction and a Paid invoice linked to it through purchaseTxnId; both
// tests read their figures from this store.
class ExpenseReceiptFiguresTest : public OverviewTest {
protected:
    void SetUp() override
    {
        OverviewTest::SetUp();
        plant([](AppData &data) {
            data.settings.name = QStringLiteral("Ada Lovelace");
            data.settings.company = QStringLiteral("Lovelace Analytics");
            // A negative amount makes this an expense; the items sum to the same figure, 2 × 9.92
            // + 12.00 = 31.84.
            Transaction receipt =
                txn(QStringLiteral("t-hw"), QStringLiteral("2026-01-12"), -31.84, QStringLiteral("Hardware"));
            receipt.merchant = QStringLiteral("Timber Yard");
            receipt.deductible = true;
            data.txns = {receipt};
            Invoice bought;
            bought.id = QStringLiteral("inv-hw");
            bought.number = QStringLiteral("OCR-4821");
            bought.client = QStringLiteral("Client");
            bought.issueDate = bought.dueDate = QStringLiteral("2026-01-12");
            bought.status = Invoice::Status::Paid;
            bought.paidDate = bought.issueDate;
            bought.items = {{QStringLiteral("a"), QStringLiteral("Deck screws"), 2, 9.92},
                            {QStringLiteral("b"), QStringLiteral("Wood stain"), 1, 12.00}};
            // This link ties the invoice to the receipt's transaction; the tests expect such an
            // invoice to add nothing to revenue, paid or issued figures.
            bought.purchaseTxnId = receipt.id;
            data.invoices = {bought};
        });
        // January 15 falls in the same month as the January 12 receipt, so the expense counts in
        // the current month's spend.
        context.manualClock.setNow(QDateTime(QDate(2026, 1, 15), QTime(9, 30), utc));
    }

    FakeScreenContext context;
};

} // namespace

TEST_F(ExpenseReceiptFiguresTest, TheDashboardShowsTheExpenseAndNoRevenue)
{
    auto *view = new OverviewView(std::make_unique<OverviewModel>(*store, context.clock(), utc));
    ShellColumn dashboard(view);
    dashboard.show(reviewLarge);
    // Four KPI cards are expected; the second must read $0 while the store's current spend is
    // 31.84.
    ASSERT_EQ(view->kpiGrid()->cells().size(), 4);
    EXPECT_EQ(qobject_cast<KPICard *>(view->kpiGrid()->cells()[1])->spec().value, QStringLiteral("$0"));
    EXPECT_EQ(store->metrics().paidThisMonth, 0);
    EXPECT_EQ(store->metrics().outstanding, 0);
    EXPECT_DOUBLE_EQ(store->metrics().cur.spend, 31.84);
    writeReviewScreenshots(&dashboard.area, QStringLiteral("overview-expense-receipt"));
}

TEST_F(ExpenseReceiptFiguresTest, TheReportCollectsNothingFromAPurchase)
{
    // This replaces the January 15 time set in SetUp with the fixture's own clock, so the report
    // and the store use the same now.
    context.manualClock.setNow(manualClock.now());
    ReportsView view(*store, context);
    QSignalSpy rendered(&view.model(), &ReportsModel::rendered);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The report may finish rendering before the window turns active; waiting only when no signal
    // was caught avoids a 30-second wait for a signal that already fired.
    if (rendered.isEmpty()) {
        ASSERT_TRUE(rendered.wait(30000));
    }
    const ReportFigures &figures = view.model().figures();
    EXPECT_EQ(figures.revenue, 0);
    // Collected matches revenue, both zero, so the report's invoice figures agree with its profit
    // and loss.
    EXPECT_EQ(figures.collectedTotal, figures.revenue);
    EXPECT_EQ(figures.issued, 0);
    EXPECT_DOUBLE_EQ(figures.expenses, 31.84);
    writeReviewScreenshots(&view, QStringLiteral("reports-expense-receipt"));
}
