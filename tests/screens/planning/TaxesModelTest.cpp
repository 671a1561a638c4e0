#include "PlanningTestSupport.h"

#include "kestova/screens/planning/TaxesModel.h"

#include <QSignalSpy>

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

class TaxesModelTest : public PlanningTest {
protected:
    static QStringList ids(const TaxSummary &summary)
    {
        QStringList out;
        for (const TaxSummary::Row &r : summary.rows)
            out.append(r.id);
        return out;
    }
};

TEST(TaxSummary, ListsDeductibleExpensesNewestFirstAndTotalsThemByExactCategory)
{
    auto t = [](const char *id, const char *date, double amount, const char *category, bool deductible) {
        Transaction x;
        x.id = id;
        x.date = date;
        x.amount = amount;
        x.category = category;
        x.deductible = deductible;
        return x;
    };
    const TaxSummary s = TaxSummary::of({
        t("a", "2025-03-02", -100, "Office", true),
        t("b", "2025-02-28", -500, "Office", true),
        t("c", "2025-03-02", -150, "Travel", true),
        t("income", "2025-03-05", 900, "Revenue", true),
        t("plain", "2025-03-05", -70, "Office", false),
        t("zero", "2025-03-05", 0, "Office", true),
        t("old", "2019-07-01", -0.4, "office", true),
        t("odd", "soon", -1, "Travel", true),
    });
    QStringList order;
    for (const TaxSummary::Row &r : s.rows)
        order.append(r.id);
    // Text order: "soon" sorts after every digit; equal dates keep ledger order.
    EXPECT_EQ(order, QStringList({"odd", "a", "c", "b", "old"}));
    ASSERT_EQ(s.writeOffs.size(), 3);
    EXPECT_EQ(s.writeOffs[0].category, "Office");
    EXPECT_DOUBLE_EQ(s.writeOffs[0].amount, 600);
    EXPECT_EQ(s.writeOffs[1].category, "Travel");
    EXPECT_DOUBLE_EQ(s.writeOffs[1].amount, 151);
    EXPECT_EQ(s.writeOffs[2].category, "office");
    EXPECT_DOUBLE_EQ(s.barScale(), 600);

    // The bar scale never drops below 1.
    EXPECT_DOUBLE_EQ(TaxSummary::of({t("x", "2025-01-01", -0.5, "Office", true)}).barScale(), 1);
    EXPECT_DOUBLE_EQ(TaxSummary::of({}).barScale(), 1);
}

// The list's order is the date texts' order, whatever the texts: short,
// long, alike in their first characters, with a NUL or units above 0x7FFF.
TEST(TaxSummary, SortsAnyDateTextsAsTextNewestFirstKeepingLedgerOrderForEqualDates)
{
    const QString nul(QChar(u'\0'));
    const QStringList shapes = {
        "2025-03-02",          "2025-03-02",          "2025-03-1",           "2025-03-10",
        "2025-03-02T10:00:00", "2025-03-02T09:00:00", "2025-03-02T10:00:00Z", "2025-03-02T1",
        "2025-03-02T",         "2025-03-02" + nul,    "2025-03-02" + nul + nul,
        "",                    "soon",                QStringLiteral("2025-\u00e903"), QStringLiteral("2025-\uffff"),
        QStringLiteral("2025-\U0001F600"),            "202",                 "2025-03-02T10:00:00.5",
    };
    std::mt19937 random(17);
    QList<Transaction> txns;
    for (int i = 0; i < 400; ++i) {
        Transaction t;
        t.id = QString::number(i);
        t.date = shapes[qsizetype(random() % unsigned(shapes.size()))];
        t.amount = -1;
        t.deductible = true;
        txns.append(t);
    }
    QList<Transaction> expected = txns;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Transaction &a, const Transaction &b) { return b.date < a.date; });
    QStringList want;
    for (const Transaction &t : expected)
        want.append(t.id);
    QStringList got;
    for (const TaxSummary::Row &r : TaxSummary::of(txns).rows)
        got.append(r.id);
    EXPECT_EQ(got, want);
}

TEST(TaxesSetAside, AQuarterOfTheProfitToWholeDollarsNeverBelowZero)
{
    const struct {
        double profit;
        QString text;
    } cases[] = {{10002, "$2,501"}, {10001, "$2,500"}, {0, "$0"}, {-4000, "$0"}, {1.9, "$0"}, {2, "$1"}};
    for (const auto &c : cases)
        EXPECT_EQ(TaxesModel::setAsideText(c.profit), c.text) << c.profit;
}

TEST_F(TaxesModelTest, EightRowsUntilShowAllAndOnlyTheSetAsideFollowsTheMonth)
{
    TaxesModel model(*store);
    EXPECT_EQ(model.count(), "0");
    EXPECT_EQ(model.countTagged(), "0 tagged");
    EXPECT_EQ(model.deductibleTotal(), "$0");
    EXPECT_EQ(model.rows()->rowCount(), 0);
    EXPECT_FALSE(model.expandShown());
    EXPECT_TRUE(model.writeOffs().isEmpty());

    // Eight deductibles: all shown, no button.
    plant([](AppData &d) {
        for (int i = 1; i <= 8; ++i)
            d.txns.append(txn(QString::number(i),
                              QStringLiteral("2025-12-%1").arg(i, 2, 10, QLatin1Char('0')), -100, "Office",
                              true));
        d.txns.append(txn("rev", "2026-01-05", 12000, "Revenue"));
    });
    EXPECT_EQ(model.rows()->rowCount(), 8);
    EXPECT_FALSE(model.expandShown());
    EXPECT_EQ(model.deductibleTotal(), "$800");

    // A ninth: eight rows and "Show all 9 transactions", then all and "Show less".
    plant([](AppData &d) { d.txns.append(txn("9", "2024-06-30", -1234.5, "Travel", true)); });
    EXPECT_EQ(model.count(), "9");
    EXPECT_EQ(model.rows()->rowCount(), 8);
    ASSERT_TRUE(model.expandShown());
    EXPECT_EQ(model.expandText(), "Show all 9 transactions");
    model.toggleShowAll();
    EXPECT_EQ(model.rows()->rowCount(), 9);
    EXPECT_EQ(model.expandText(), "Show less");
    const QModelIndex last = model.rows()->index(8);
    EXPECT_EQ(last.data(TaxRowsModel::AmountRole), "$1,235");
    EXPECT_EQ(last.data(TaxRowsModel::DateRole), "Jun 30");
    EXPECT_EQ(last.data(Qt::DisplayRole), "Shop 9");
    model.toggleShowAll();
    EXPECT_EQ(model.rows()->rowCount(), 8);

    ASSERT_EQ(model.writeOffs().size(), 2);
    EXPECT_EQ(model.writeOffs()[0].amount, "$1,235");
    EXPECT_DOUBLE_EQ(model.writeOffs()[0].fraction, 1);
    EXPECT_DOUBLE_EQ(model.writeOffs()[1].fraction, 800 / 1234.5);

    // A month change moves the set-aside alone and leaves the list built.
    const QString setAside = model.setAside();
    EXPECT_EQ(setAside, "$2,800"); // (12,000 − 800) × 0.25
    QSignalSpy reset(model.rows(), &QAbstractItemModel::modelReset);
    store->setSelectedMonth("2025-06");
    EXPECT_EQ(model.setAside(), "$0");
    EXPECT_EQ(model.count(), "9");
    EXPECT_EQ(reset.count(), 0);
}

} // namespace
} // namespace kestova::test
