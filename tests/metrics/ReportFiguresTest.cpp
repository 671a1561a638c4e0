/*
 * Exercises the ReportPeriod naming helpers and ReportFigures::compute. compute turns an AppData
 * ledger and today's date into period revenue and expenses, category totals, deductible and
 * invoice figures, and a six-month cash-flow table. Two builders set only the fields these figures
 * read. Every compute case uses midAugust as today. ReportFigures can also be filled by hand,
 * which lets netProfit and setAside be checked apart from compute.
 */
#include "kestova/metrics/ReportFigures.h"
#include "kestova/model/AppData.h"

#include <gtest/gtest.h>

using namespace kestova;

namespace {

Transaction reportTxn(const QString &date, double amount, const QString &category = QStringLiteral("Office"),
                      bool deductible = false)
{
    Transaction t;
    // The id joins date and amount, so rows within one test get distinct ids.
    t.id = QStringLiteral("t-") + date + QString::number(amount);
    t.date = date;
    t.merchant = QStringLiteral("Shop");
    t.category = category;
    t.amount = amount;
    t.deductible = deductible;
    return t;
}

Invoice issuedInvoice(const QString &issued, Invoice::Status status, double amount, double taxRate = 0)
{
    Invoice inv;
    inv.id = QStringLiteral("inv-") + issued;
    inv.issueDate = issued;
    inv.status = status;
    inv.taxRate = taxRate;
    // Quantity 1, so the amount is the invoice's pre-tax total.
    inv.items = {{QStringLiteral("l"), QStringLiteral("Work"), 1, amount}};
    return inv;
}

const QDate midAugust(2025, 8, 14);

} // namespace

TEST(ReportPeriodTest, RawValuesTitlesAndFileNames)
{
    EXPECT_EQ(rawValue(ReportPeriod::ytd), QStringLiteral("Year to Date"));
    EXPECT_EQ(fromRawValue<ReportPeriod>(u"This Quarter"), ReportPeriod::quarter);
    // Raw values match exactly, case included.
    EXPECT_FALSE(fromRawValue<ReportPeriod>(u"this month").has_value());

    EXPECT_EQ(segmentTitle(ReportPeriod::month, QStringLiteral("2025-08-14")), QStringLiteral("August 2025"));
    EXPECT_EQ(segmentTitle(ReportPeriod::quarter, QStringLiteral("2025-08-14")),
              QStringLiteral("This Quarter"));
    // A key that is no valid month falls back to the generic title.
    EXPECT_EQ(monthSegmentTitle(QStringLiteral("2025-13-01")), QStringLiteral("This Month"));

    EXPECT_EQ(reportFileName(ReportPeriod::ytd, QStringLiteral("2025-08-14")),
              QStringLiteral("Report-Year-to-Date-2025-08-14.pdf"));
    EXPECT_EQ(reportFileName(ReportPeriod::month, QStringLiteral("2025-08-14")),
              QStringLiteral("Report-This-Month-2025-08-14.pdf"));
}

TEST(ReportPeriodTest, QuarterKeysAtTheEdges)
{
    // The quarter follows today's month: the last day of March and the first day of April fall in
    // different quarters.
    const struct {
        const char *today;
        QStringList keys;
    } cases[] = {
        {"2025-03-31", {"2025-01", "2025-02", "2025-03"}},
        {"2025-04-01", {"2025-04", "2025-05", "2025-06"}},
        {"2025-08-14", {"2025-07", "2025-08", "2025-09"}},
        {"2025-12-31", {"2025-10", "2025-11", "2025-12"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quarterMonthKeys(QString::fromLatin1(c.today)), c.keys) << c.today;
}

TEST(ReportFiguresTest, EmptyLedgerGivesZerosAndSixMonths)
{
    // A default AppData has no rows. Cash flow still lists the six months ending with today's
    // month, March to August here.
    const ReportFigures f = ReportFigures::compute(AppData(), ReportPeriod::month, midAugust);
    EXPECT_EQ(f.today, QStringLiteral("2025-08-14"));
    EXPECT_EQ(f.revenue, 0);
    EXPECT_EQ(f.expenses, 0);
    EXPECT_TRUE(f.categoryTotals.isEmpty());
    EXPECT_EQ(f.deductibleCount, 0);
    EXPECT_EQ(f.issued, 0);
    ASSERT_EQ(f.cashFlowRows.size(), 6);
    EXPECT_EQ(f.cashFlowRows.first().label, QStringLiteral("Mar"));
    EXPECT_EQ(f.cashFlowRows.last().label, QStringLiteral("Aug"));
    EXPECT_EQ(f.setAside(), 0);
}

TEST(ReportFiguresTest, PeriodMembershipByDateText)
{
    AppData data;
    // Revenue sums the positive amounts in range. The quarter is 100 + 200 + 400 = 700, and the
    // year adds 800 and 1600 for 3100.
    data.txns = {
        reportTxn("2025-08-02", 100),  // this month
        reportTxn("2025-09-20", 200),  // next month: quarter and year, not month
        reportTxn("2025-07-01", 400),  // quarter and year
        reportTxn("2025-02-11", 800),  // year only
        reportTxn("2025-3-05", 1600),  // not zero-padded: year only
        reportTxn("2024-08-02", 3200), // last year: nothing
        reportTxn("2025-08-03", 0),    // zero counts in neither total
    };
    const struct {
        ReportPeriod period;
        double revenue;
    } cases[] = {
        {ReportPeriod::month, 100},
        {ReportPeriod::quarter, 700},
        {ReportPeriod::ytd, 3100},
    };
    for (const auto &c : cases) {
        const ReportFigures f = ReportFigures::compute(data, c.period, midAugust);
        EXPECT_EQ(f.revenue, c.revenue) << rawValue(c.period).toStdString();
        EXPECT_EQ(f.expenses, 0);
    }
}

TEST(ReportFiguresTest, CategoriesAreExactLargestFirstAndAtMostEight)
{
    AppData data;
    // Names group case-sensitively. Travel expenses are 50 + 25 = 75, the 500 of income is left
    // out, and travel stays separate at 70.
    data.txns = {reportTxn("2025-08-01", -50, QStringLiteral("Travel")),
                 reportTxn("2025-08-02", -70, QStringLiteral("travel")),
                 reportTxn("2025-08-03", -25, QStringLiteral("Travel")),
                 reportTxn("2025-08-04", 500, QStringLiteral("Travel"))};
    // Adds C1 to C7 with expenses 1 to 7, making nine categories against the cap asserted below.
    for (int i = 1; i <= 7; ++i)
        data.txns.append(reportTxn("2025-08-05", -double(i), QStringLiteral("C%1").arg(i)));

    const ReportFigures f = ReportFigures::compute(data, ReportPeriod::month, midAugust);
    ASSERT_EQ(f.categoryTotals.size(), ReportFigures::maxCategories);
    EXPECT_EQ(f.categoryTotals[0], (ReportFigures::CatTotal{QStringLiteral("Travel"), 75}));
    EXPECT_EQ(f.categoryTotals[1], (ReportFigures::CatTotal{QStringLiteral("travel"), 70}));
    EXPECT_EQ(f.categoryTotals[2].name, QStringLiteral("C7"));
    // Nine categories: the smallest (C1) is dropped, not merged.
    EXPECT_EQ(f.categoryTotals.last().name, QStringLiteral("C2"));
    // 28 is 1 + 2 + ... + 7, so C1 still counts in expenses even though its category row is
    // dropped.
    EXPECT_EQ(f.expenses, 75 + 70 + 28);
}

TEST(ReportFiguresTest, SetAsideAndNetProfit)
{
    // Net is revenue minus expenses. The set-aside is 0 unless net is positive, and the cases fit
    // a quarter of net rounded: 6000 gives 1500, and 2 gives 0.5, which becomes 1.
    const struct {
        double revenue;
        double expenses;
        double net;
        double setAside;
    } cases[] = {
        {1000, 1002, -2, 0},
        {1000, 998, 2, 1}, // round(0.5) = 1, halves away from zero
        {10000, 4000, 6000, 1500},
        {1000, 1500.4, -500.4, 0},
    };
    for (const auto &c : cases) {
        ReportFigures f;
        f.revenue = c.revenue;
        f.expenses = c.expenses;
        EXPECT_NEAR(f.netProfit(), c.net, 1e-9);
        EXPECT_EQ(f.setAside(), c.setAside) << c.revenue << " " << c.expenses;
    }
}

TEST(ReportFiguresTest, SharesTruncateTheExactQuotient)
{
    // The expected values are amount * 100 / base truncated: 339 of 1000 is 33.9, giving 33. The
    // result is not capped, so 5 of 1 gives 500.
    const struct {
        double amount;
        double base;
        int percent;
    } cases[] = {{29, 100, 29},   {0.6, 100, 0},   {339, 1000, 33},
                 {900, 1000, 90}, {100, 100, 100}, {5, 1, 500}};
    for (const auto &c : cases)
        EXPECT_EQ(ReportFigures::sharePercent(c.amount, c.base), c.percent) << c.amount << " of " << c.base;
}

TEST(ReportFiguresTest, DeductiblesInvoicesAndCashFlow)
{
    AppData data;
    // Only deductible expenses count, so the total is one row of 120.
    data.txns = {
        reportTxn("2025-08-01", -120, QStringLiteral("Office"), true),
        reportTxn("2025-08-02", 500, QStringLiteral("Revenue"), true), // deductible income: not counted
        reportTxn("2025-08-03", -30, QStringLiteral("Office"), false),
        reportTxn("2025-03-09", -40, QStringLiteral("Office"), false),  // March: first cash-flow month
        reportTxn("2025-02-09", 999, QStringLiteral("Revenue"), false), // outside the six months
    };
    // All four invoices issued in August count as issued, the draft included. Outstanding sums the
    // Sent and Overdue totals with tax, and collected sums the Paid ones.
    data.invoices = {
        issuedInvoice("2025-08-01", Invoice::Status::Overdue, 100, 10),
        issuedInvoice("2025-08-02", Invoice::Status::Sent, 50),
        issuedInvoice("2025-08-03", Invoice::Status::Paid, 200),
        issuedInvoice("2025-08-04", Invoice::Status::Draft, 1000),
        issuedInvoice("2025-07-04", Invoice::Status::Paid, 1000), // another month
    };
    const ReportFigures f = ReportFigures::compute(data, ReportPeriod::month, midAugust);
    EXPECT_EQ(f.deductibleTotal, 120);
    EXPECT_EQ(f.deductibleCount, 1);
    EXPECT_EQ(f.issued, 4);
    EXPECT_NEAR(f.outstandingTotal, 160, 1e-9); // 100 at 10 % is 110, plus 50
    EXPECT_EQ(f.collectedTotal, 200);

    ASSERT_EQ(f.cashFlowRows.size(), 6);
    // March holds only the 40 expense. August has 500 in and 120 + 30 = 150 out; the August income
    // counts here even though it is marked deductible.
    EXPECT_EQ(f.cashFlowRows[0], (ReportFigures::CashFlowRow{QStringLiteral("Mar"), 0, 40}));
    EXPECT_EQ(f.cashFlowRows[5], (ReportFigures::CashFlowRow{QStringLiteral("Aug"), 500, 150}));
    // The cash flow ignores the period.
    EXPECT_EQ(ReportFigures::compute(data, ReportPeriod::ytd, midAugust).cashFlowRows, f.cashFlowRows);
}
