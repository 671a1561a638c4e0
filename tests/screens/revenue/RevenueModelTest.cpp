/*
 * Checks RevenueModel, which turns the store's products and invoices into the revenue screen's
 * figures, a six-month bar chart, product rows and invoice rows, and routes row and button intents
 * into the store's sheet slot. The model follows store changes, so planting data or choosing
 * another month updates its values without rebuilding it. Product figures, the chart and
 * paid-this-month follow the selected month, while outstanding and overdue ignore it.
 */
#include "RevenueTestSupport.h"

#include "kestova/metrics/ProdSeriesPoint.h"
#include "kestova/screens/revenue/RevenueModel.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

class RevenueModelTest : public RevenueTest {
protected:
    void SetUp() override
    {
        RevenueTest::SetUp();
        // Amounts and unit counts are formatted with the default locale, fixed to US English here
        // and reset afterwards.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        RevenueTest::TearDown();
    }

    // Collects the invoice numbers in row order, to check the sorting.
    static QStringList numbers(RevenueModel &model)
    {
        QStringList shown;
        for (const RevenueModel::InvoiceLine &line : model.invoices()->rows())
            shown.append(line.number);
        return shown;
    }
};

TEST_F(RevenueModelTest, AnEmptyLedgerShowsZerosAndSixMinimalBars)
{
    RevenueModel model(*store);
    EXPECT_EQ(model.tab(), RevenueTab::products);
    EXPECT_EQ(model.primaryButtonText(), "Add product");
    EXPECT_EQ(model.netValue(), "$0");
    EXPECT_EQ(model.deltaLabel(), "0%");
    EXPECT_EQ(model.deltaArrow(), "\u2191");
    EXPECT_TRUE(model.deltaPositive());
    EXPECT_EQ(model.unitsValue(), "0");
    EXPECT_FALSE(model.commissionShown());
    EXPECT_EQ(model.chartSubtitle(), "last 6 months \u00b7 $0 total");
    // Six bars cover the window ending at the selected month; with no data each bar takes the
    // minimum height and only the last one, the selected month, is marked.
    ASSERT_EQ(model.bars().size(), 6);
    for (qsizetype i = 0; i < 6; ++i) {
        EXPECT_EQ(model.bars()[i].height, RevenueModel::minBarHeight);
        EXPECT_EQ(model.bars()[i].value, "$0");
        EXPECT_EQ(model.bars()[i].selected, i == 5);
    }
    EXPECT_EQ(model.bars().last().label, "Jan");
    EXPECT_EQ(model.products()->rowCount(), 0);
    EXPECT_EQ(model.outstanding(), "$0.00");
    EXPECT_EQ(model.paidThisMonth(), "$0.00");
    EXPECT_EQ(model.overdue(), "0");
    EXPECT_EQ(model.invoices()->rowCount(), 0);
    // Nothing to open in an empty ledger.
    model.openProduct(QStringLiteral("p-gone"));
    EXPECT_FALSE(store->sheet());
}

TEST_F(RevenueModelTest, ProductFiguresChartAndRowsFollowTheMonth)
{
    plant([](AppData &d) {
        d.products = {
            product("p-1", "Ledgerly", 5, 0, {{"2025-12", 40, 200}, {"2026-01", 30, 150}}),
            product("p-2", "Kestova Pro", 8, 12.5, {{"2025-11", 10, 80}}, Product::Kind::Subscription),
        };
    });
    RevenueModel model(*store);
    // A fall from 200 to 150.
    EXPECT_EQ(model.netValue(), "$150");
    // (150 − 200) / 200 is a 25% fall, shown with a down arrow.
    EXPECT_EQ(model.deltaLabel(), "25%");
    EXPECT_EQ(model.deltaArrow(), "\u2193");
    EXPECT_FALSE(model.deltaPositive());
    EXPECT_EQ(model.unitsValue(), "30");
    EXPECT_FALSE(model.commissionShown()); // no commission this month
    // The total sums net revenue over the window: p-1's 200 + 150 plus p-2's 80 less 12.5%
    // commission, which is 70, makes 420.
    EXPECT_EQ(model.chartSubtitle(), "last 6 months \u00b7 $420 total");
    QList<qreal> heights;
    for (const RevenueModel::Bar &bar : model.bars())
        heights.append(bar.height);
    // Heights scale against the largest month, December's 200 → 120; January 150 → 90, November's
    // net 70 → 42, and empty months take the minimum of 4.
    EXPECT_EQ(heights, (QList<qreal>{4, 4, 4, 42, 120, 90}));

    ASSERT_EQ(model.products()->rowCount(), 2);
    const RevenueModel::ProductLine &top = model.products()->row(0);
    EXPECT_EQ(top.id, "p-1");
    EXPECT_EQ(top.initial, "L");
    EXPECT_EQ(top.kind, "Paid app");
    EXPECT_EQ(top.price, "$5.00");
    EXPECT_EQ(top.gross, "$150");
    EXPECT_EQ(top.commission, "\u2014");
    EXPECT_FALSE(top.hasCommission);
    const RevenueModel::ProductLine &second = model.products()->row(1);
    // Commission shows as a negative whole percent; p-2's 12.5 appears as 12.
    EXPECT_EQ(second.commission, "\u221212%");
    EXPECT_TRUE(second.hasCommission);
    // p-2 has no January point, so its net for the month is $0.
    EXPECT_EQ(second.net, "$0");

    // One sale with commission brings the card back; units use the locale.
    plant([](AppData &d) { d.products[1].series.append({"2026-01", 12345, 80}); });
    EXPECT_TRUE(model.commissionShown());
    // 12.5% of the new 80 gross is 10; gross sales are 150 + 80 = 230, and units 30 + 12345 =
    // 12375.
    EXPECT_EQ(model.commissionValue(), "$10");
    EXPECT_EQ(model.commissionSub(), "of $230 gross sales");
    EXPECT_EQ(model.unitsValue(), "12,375");
    EXPECT_EQ(model.products()->row(1).units, "12,345");

    // Another month moves the window and the figures.
    store->setSelectedMonth(QStringLiteral("2025-12"));
    // December becomes the last bar, and p-1's figures are read from its December point.
    EXPECT_EQ(model.netValue(), "$200");
    EXPECT_EQ(model.bars().last().label, "Dec");
    EXPECT_TRUE(model.bars().last().selected);
    EXPECT_EQ(model.products()->row(0).units, "40");
}

TEST_F(RevenueModelTest, ChartRulesAndCommissionTexts)
{
    // The scale never falls below 1, even for an empty series or a maximum under 1.
    EXPECT_EQ(RevenueModel::chartScale({}), 1);
    EXPECT_EQ(RevenueModel::chartScale({ProdSeriesPoint{"2026-01", "Jan", 0.5, 0.5, 1}}), 1);
    // Heights are value / scale × 120 with a floor of 4: 0.5 of 1 gives 60, 0 gives 4, and the
    // full scale gives 120.
    EXPECT_EQ(RevenueModel::barHeight(0.5, 1), 60);
    EXPECT_EQ(RevenueModel::barHeight(0, 500), 4);
    EXPECT_EQ(RevenueModel::barHeight(500, 500), 120);
    const std::pair<double, const char *> cases[] = {
        {12.5, "\u221212%"}, {30, "\u221230%"}, {0.4, "\u22120%"}, {0, "\u2014"}, {-5, "\u2014"}};
    for (const auto &[pct, text] : cases)
        EXPECT_EQ(RevenueModel::commissionText(pct), QString::fromUtf8(text)) << pct;
}

TEST_F(RevenueModelTest, InvoicesNewestFirstAndMarkPaidMovesTheThreeFigures)
{
    plant([](AppData &d) {
        d.invoices = {
            invoice("inv-a", "A-1", "2026-01-10", Invoice::Status::Sent,
                    {item("Design", 3, 1234.5), item("Hosting", 2, 10)}, 8.25),
            invoice("inv-b", "B-2", "2026-01-10", Invoice::Status::Overdue, {item("Audit", 1, 100)}),
            invoice("inv-c", "C-3", "2026-01-12", Invoice::Status::Draft, {item("Draft work", 1, 50)}),
            invoice("inv-d", "D-4", "", Invoice::Status::Paid, {item("Fee", 1, 20)}),
            invoice("inv-e", "E-5", "2025-12-01", Invoice::Status::Paid, {}),
        };
        d.invoices[3].paidDate = QStringLiteral("2026-01-03");
    });
    RevenueModel model(*store);
    // Rows sort by issue date, newest first; A-1 and B-2 share a date and keep their planted
    // order, and D-4, which has no date, comes last.
    EXPECT_EQ(numbers(model), (QStringList{"C-3", "A-1", "B-2", "E-5", "D-4"}));
    const RevenueModel::InvoiceLine &a = model.invoices()->row(1);
    EXPECT_EQ(a.amount, "$4,030.69");
    EXPECT_EQ(a.issued, "Jan 10");
    EXPECT_EQ(a.statusText, "Sent");
    EXPECT_TRUE(a.canMarkPaid);
    EXPECT_FALSE(model.invoices()->row(4).canMarkPaid);
    EXPECT_EQ(model.invoices()->row(4).issued, "\u2014");
    // E-5 has no line items, so its amount is zero.
    EXPECT_EQ(model.invoices()->row(3).amount, "$0.00");
    // The draft counts nowhere.
    EXPECT_EQ(model.outstanding(), "$4,130.69");
    // Outstanding is A-1's 4030.69 plus overdue B-2's 100; paid this month is D-4's 20, paid on 3
    // January.
    EXPECT_EQ(model.paidThisMonth(), "$20.00");
    EXPECT_EQ(model.overdue(), "1");

    // markPaid moves A-1's total from outstanding into paid this month and records a revenue
    // transaction.
    model.markPaid(QStringLiteral("inv-a"));
    EXPECT_EQ(toast(), "Marked paid \u2014 revenue recorded");
    EXPECT_EQ(model.outstanding(), "$100.00");
    EXPECT_EQ(model.paidThisMonth(), "$4,050.69");
    EXPECT_EQ(model.overdue(), "1");
    // The booked revenue is the printed total, to the cent.
    ASSERT_FALSE(store->data().txns.isEmpty());
    EXPECT_EQ(store->data().txns.first().amount, 4030.69);
    // A paid invoice loses its mark-paid action.
    EXPECT_FALSE(model.invoices()->row(1).canMarkPaid);
    EXPECT_EQ(model.invoices()->row(1).statusText, "Paid");

    // Paying the overdue invoice also brings the overdue count down to 0.
    model.markPaid(QStringLiteral("inv-b"));
    EXPECT_EQ(model.outstanding(), "$0.00");
    EXPECT_EQ(model.paidThisMonth(), "$4,150.69");
    EXPECT_EQ(model.overdue(), "0");

    // "Paid this month" follows the month; the others do not.
    store->setSelectedMonth(QStringLiteral("2025-12"));
    EXPECT_EQ(model.paidThisMonth(), "$0.00");
    EXPECT_EQ(model.outstanding(), "$0.00");
}

TEST_F(RevenueModelTest, IntentsSetTheSheetSlot)
{
    plant([](AppData &d) {
        d.products = {product("p-1", "One", 1, 0, {}), product("p-2", "Two", 1, 0, {})};
        d.invoices = {invoice("inv-a", "A-1", "2026-01-10", Invoice::Status::Sent, {item("x", 1, 5)})};
    });
    RevenueModel model(*store);
    // On the products tab the primary action opens a new-product sheet.
    model.primaryAction();
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::productNew);
    model.openProduct(QStringLiteral("p-2"));
    EXPECT_EQ(store->sheet()->product()->id, "p-2");
    // A row whose product is gone opens the first one.
    model.openProduct(QStringLiteral("p-gone"));
    EXPECT_EQ(store->sheet()->product()->id, "p-1");

    // The tab is kept in the store, and the primary button's text follows it.
    model.selectTab(RevenueTab::invoices);
    EXPECT_EQ(store->revenueTab(), RevenueTab::invoices);
    EXPECT_EQ(model.primaryButtonText(), "New invoice");
    model.primaryAction();
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::invoiceNew);
    model.openInvoice(QStringLiteral("inv-a"));
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::invoiceEdit);
    // previewInvoice puts the invoice itself into the sheet.
    model.previewInvoice(QStringLiteral("inv-a"));
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::invoicePreview);
    EXPECT_EQ(store->sheet()->invoice()->number, "A-1");
    store->setSheet(std::nullopt);
    // Unknown invoice ids open nothing and book nothing.
    model.openInvoice(QStringLiteral("inv-gone"));
    model.markPaid(QStringLiteral("inv-gone"));
    EXPECT_FALSE(store->sheet());
    EXPECT_TRUE(store->data().txns.isEmpty());
}

} // namespace
} // namespace kestova::test
