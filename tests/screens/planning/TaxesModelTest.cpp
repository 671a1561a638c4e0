/*
 * Tests TaxSummary, which holds the list of deductible expenses and the write-off totals per
 * category, and TaxesModel, which shows that summary together with the quarterly set-aside. The
 * pure tests build summaries with TaxSummary::of and compare the incremental apply against a fresh
 * build after each edit, addition or removal, first case by case and then over seeded random runs.
 * The store tests plant a ledger and write through the store's own methods. They check that
 * TaxesModel's rows model follows single-transaction changes with row signals instead of a reset,
 * and that it rebuilds on whole-ledger changes. They also check that the store's cached Metrics
 * match a fresh Metrics built from the same data after every write.
 */
#include "PlanningTestSupport.h"

#include "kestova/metrics/Metrics.h"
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
    // Only deductible rows with a negative amount are listed: the positive income row, the
    // unflagged plain row and the zero-amount row are left out even where they carry the flag.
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
    // Write-offs are keyed by the exact category text, so office stays apart from Office, and they
    // run from the largest total down.
    ASSERT_EQ(s.writeOffs.size(), 3);
    EXPECT_EQ(s.writeOffs[0].category, "Office");
    // Office is 100 + 500; Travel is 150 plus the 1 from the row with the unreadable date.
    EXPECT_DOUBLE_EQ(s.writeOffs[0].amount, 600);
    EXPECT_EQ(s.writeOffs[1].category, "Travel");
    EXPECT_DOUBLE_EQ(s.writeOffs[1].amount, 151);
    EXPECT_EQ(s.writeOffs[2].category, "office");
    // The bar scale is the largest write-off total, here Office's 600.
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
    // A fixed seed keeps the 400 draws the same on every run, so a failure repeats.
    std::mt19937 random(17);
    QList<Transaction> txns;
    for (int i = 0; i < 400; ++i) {
        Transaction t;
        t.id = QString::number(i);
        // Each transaction takes one of the shapes at random, so equal dates occur many times and
        // the stable order among them is exercised.
        t.date = shapes[qsizetype(random() % unsigned(shapes.size()))];
        t.amount = -1;
        t.deductible = true;
        txns.append(t);
    }
    QList<Transaction> expected = txns;
    // The reference is a stable descending sort by plain QString comparison, which compares UTF-16
    // code units; ties keep input order.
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
    // An empty ledger shows no rows, no write-offs and no expand button.
    EXPECT_TRUE(model.writeOffs().isEmpty());

    // Eight deductibles: all shown, no button.
    plant([](AppData &d) {
        for (int i = 1; i <= 8; ++i)
            d.txns.append(txn(QString::number(i),
                              QStringLiteral("2025-12-%1").arg(i, 2, 10, QLatin1Char('0')), -100, "Office",
                              true));
        d.txns.append(txn("rev", "2026-01-05", 12000, "Revenue"));
    });
    // Eight rows fit in the preview, so the expand button stays hidden. The revenue row is not
    // deductible, so it is left out of both the list and the $800 total.
    EXPECT_EQ(model.rows()->rowCount(), 8);
    EXPECT_FALSE(model.expandShown());
    EXPECT_EQ(model.deductibleTotal(), "$800");

    // A ninth: eight rows and "Show all 9 transactions", then all and "Show less".
    plant([](AppData &d) { d.txns.append(txn("9", "2024-06-30", -1234.5, "Travel", true)); });
    EXPECT_EQ(model.count(), "9");
    // With nine deductibles the preview still stops at eight rows, and the button offers the full
    // count.
    EXPECT_EQ(model.rows()->rowCount(), 8);
    ASSERT_TRUE(model.expandShown());
    EXPECT_EQ(model.expandText(), "Show all 9 transactions");
    model.toggleShowAll();
    EXPECT_EQ(model.rows()->rowCount(), 9);
    EXPECT_EQ(model.expandText(), "Show less");
    const QModelIndex last = model.rows()->index(8);
    // Row amounts are shown in whole dollars, 1234.5 rounding to $1,235. The 2024 row is the
    // oldest, so it comes last.
    EXPECT_EQ(last.data(TaxRowsModel::AmountRole), "$1,235");
    EXPECT_EQ(last.data(TaxRowsModel::DateRole), "Jun 30");
    EXPECT_EQ(last.data(Qt::DisplayRole), "Shop 9");
    model.toggleShowAll();
    EXPECT_EQ(model.rows()->rowCount(), 8);

    ASSERT_EQ(model.writeOffs().size(), 2);
    // Travel's 1234.5 is now the largest total, so it comes first with a full bar, and Office's
    // 800 is drawn as a share of it.
    EXPECT_EQ(model.writeOffs()[0].amount, "$1,235");
    EXPECT_DOUBLE_EQ(model.writeOffs()[0].fraction, 1);
    EXPECT_DOUBLE_EQ(model.writeOffs()[1].fraction, 800 / 1234.5);

    // A month change moves the set-aside alone and leaves the list built.
    const QString setAside = model.setAside();
    EXPECT_EQ(setAside, "$2,800"); // (12,000 − 800) × 0.25
    // The spy catches any rebuild of the rows model that the month change might cause.
    QSignalSpy reset(model.rows(), &QAbstractItemModel::modelReset);
    store->setSelectedMonth("2025-06");
    EXPECT_EQ(model.setAside(), "$0");
    EXPECT_EQ(model.count(), "9");
    // No reset happens because the list does not depend on the selected month; only the set-aside
    // does.
    EXPECT_EQ(reset.count(), 0);
}

// Every kind of write, each followed step by step and compared with the
// summary built from the ledger as the write left it.
TEST(TaxSummary, FollowingOneWriteGivesWhatBuildingFromTheLedgerGives)
{
    const auto t = &PlanningTest::txn;
    const QList<Transaction> start = {
        t("a", "2025-03-02", -100, "Office", true), t("b", "2025-02-28", -500, "Office", true),
        t("c", "2025-03-02", -150, "Travel", true), t("d", "2025-03-05", 900, "Revenue", true),
        t("e", "2025-03-02", -70, "Office", false), t("f", "2025-01-10", -40, "Meals", true),
        t("g", "2025-03-02", -150, "Meals", true),
    };
    // An edit replaces the record at the index, an add inserts the record before the index, and a
    // take removes the record at the index.
    enum Kind { edit, add, take };
    struct Step {
        const char *what;
        Kind kind;
        qsizetype index;
        Transaction record;
    };
    // Copies a starting transaction and applies one change to the copy, leaving start untouched.
    auto edited = [&](qsizetype i, auto change) {
        Transaction x = start[i];
        change(x);
        return x;
    };
    // The steps cover a row moving within the date order, a row entering or leaving the list by
    // its flag or sign, and a category appearing or emptying. They also cover an edit that touches
    // no tax field, and additions and removals at both ends and in the middle.
    const Step steps[] = {
        {"amount only", edit, 0, edited(0, [](Transaction &x) { x.amount = -99.5; })},
        {"to an older date", edit, 0, edited(0, [](Transaction &x) { x.date = "2024-12-31"; })},
        {"to a newer date", edit, 5, edited(5, [](Transaction &x) { x.date = "2025-04-01"; })},
        {"into a group of equal dates", edit, 1, edited(1, [](Transaction &x) { x.date = "2025-03-02"; })},
        {"flag taken off", edit, 2, edited(2, [](Transaction &x) { x.deductible = false; })},
        {"flag put on", edit, 4, edited(4, [](Transaction &x) { x.deductible = true; })},
        {"turned income", edit, 6, edited(6, [](Transaction &x) { x.amount = 150; })},
        {"income turned expense", edit, 3, edited(3, [](Transaction &x) { x.amount = -900; })},
        {"new category", edit, 5, edited(5, [](Transaction &x) { x.category = "Software"; })},
        {"first of its category elsewhere", edit, 0, edited(0, [](Transaction &x) { x.category = "Travel"; })},
        {"plain edit", edit, 4, edited(4, [](Transaction &x) { x.merchant = "Renamed"; })},
        {"added deductible", add, 0, t("n", "2025-03-02", -20, "Meals", true)},
        {"added plain", add, 0, t("p", "2025-03-02", -20, "Meals", false)},
        {"added in the middle", add, 3, t("m", "2025-03-02", -5, "Office", true)},
        {"removed deductible", take, 2, {}},
        {"removed plain", take, 4, {}},
        {"removed first", take, 0, {}},
        {"removed last", take, 6, {}},
    };
    for (const Step &step : steps) {
        QList<Transaction> after = start;
        const Transaction *before = nullptr;
        const Transaction *written = nullptr;
        // apply takes the record as it stood before the write (null for an addition), the record
        // written (null for a removal) and the ledger index of the write.
        if (step.kind != add)
            before = &start[step.index];
        if (step.kind == edit)
            after[step.index] = step.record;
        else if (step.kind == add)
            after.insert(step.index, step.record);
        else
            after.removeAt(step.index);
        if (step.kind != take)
            written = &step.record;
        // Each step starts from a fresh summary of the untouched ledger, so no step builds on
        // another.
        TaxSummary followed = TaxSummary::of(start);
        // apply returns true when it could follow the write.
        ASSERT_TRUE(followed.apply(before, written, step.index)) << step.what;
        EXPECT_EQ(followed, TaxSummary::of(after)) << step.what;
    }

    // A summary that does not hold the removed transaction where the ledger
    // had it is left alone and says so.
    TaxSummary stale = TaxSummary::of(start);
    // Copies the summary first, to show afterwards that the refused calls changed nothing.
    const TaxSummary kept = stale;
    const Transaction moved = edited(0, [](Transaction &x) { x.date = "2020-01-01"; });
    // The first call claims index 0 held a record dated 2020, which the summary does not hold; the
    // second names the right record but the wrong index.
    EXPECT_FALSE(stale.apply(&moved, &start[0], 0));
    EXPECT_FALSE(stale.apply(&start[0], &start[0], 1));
    EXPECT_EQ(stale, kept);
}

TEST(TaxSummary, ARunOfRandomWritesStaysTheSameAsBuildingFromTheLedger)
{
    std::mt19937 random(39);
    // Draws a number from 0 to n − 1.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Repeated dates force ties in the date order, and the lower-case office gives a category key
    // that differs only by case.
    const QStringList dates = {"2025-01-05", "2025-01-05", "2025-02-11", "2025-03-02", "2024-12-31", "soon"};
    const QStringList categories = {"Office", "Travel", "Meals", "office"};
    int made = 0;
    auto any = [&] {
        Transaction x;
        x.id = QStringLiteral("t%1").arg(made++);
        x.date = dates[pick(dates.size())];
        x.merchant = QStringLiteral("Shop");
        x.category = categories[pick(categories.size())];
        // Cents that do not add up exactly, so a sum in another order shows.
        x.amount = (pick(5) == 0 ? 1 : -1) * (0.1 + pick(100000) / 100.0);
        // About two in three transactions are flagged deductible.
        x.deductible = pick(3) != 0;
        return x;
    };
    QList<Transaction> ledger;
    for (int i = 0; i < 30; ++i)
        ledger.append(any());
    TaxSummary followed = TaxSummary::of(ledger);
    for (int step = 0; step < 400; ++step) {
        // An empty ledger can only grow, so it forces an addition.
        const int kind = ledger.isEmpty() ? 1 : pick(3);
        if (kind == 0) {
            const qsizetype i = pick(int(ledger.size()));
            const Transaction before = ledger[i];
            Transaction after = any();
            // An edit keeps the id, and half the time the date, so the run draws both rows that
            // stay in their date group and rows that move.
            after.id = before.id;
            if (pick(2) == 0)
                after.date = before.date;
            ledger[i] = after;
            ASSERT_TRUE(followed.apply(&before, &after, i)) << step;
        } else if (kind == 1) {
            // The insertion index may be one past the end, which appends.
            const qsizetype i = pick(int(ledger.size()) + 1);
            const Transaction added = any();
            ledger.insert(i, added);
            ASSERT_TRUE(followed.apply(nullptr, &added, i)) << step;
        } else {
            const qsizetype i = pick(int(ledger.size()));
            const Transaction taken = ledger.takeAt(i);
            ASSERT_TRUE(followed.apply(&taken, nullptr, i)) << step;
        }
        // The summary is compared after every step, not only at the end, so the first step that
        // drifts is the one reported.
        ASSERT_EQ(followed, TaxSummary::of(ledger)) << step;
    }
}

TEST_F(TaxesModelTest, AnEditMovesOneRowAndTheListMatchesTheLedger)
{
    plant([](AppData &d) {
        for (int i = 1; i <= 12; ++i)
            d.txns.append(txn(QString::number(i), QStringLiteral("2025-12-%1").arg(i, 2, 10, QLatin1Char('0')),
                              -10.0 * i, i % 2 ? "Office" : "Travel", true));
        d.txns.append(txn("plain", "2025-12-20", -5, "Office"));
    });
    // The model is built after the ledger is planted, so its first list comes from a full build.
    TaxesModel model(*store);
    TaxRowsModel &rows = *model.rows();
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy dataChanged(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    bool showAll = false;
    // Checks the followed summary, the shown row ids and the count against a fresh build. The row
    // count is the whole list while Show all is on, and at most eight otherwise.
    auto matchesLedger = [&] {
        const TaxSummary built = TaxSummary::of(store->data().txns);
        EXPECT_EQ(model.summary(), built);
        ASSERT_EQ(rows.rowCount(), showAll ? int(built.rows.size()) : std::min<int>(8, int(built.rows.size())));
        for (int i = 0; i < rows.rowCount(); ++i)
            EXPECT_EQ(rows.index(i).data(TaxRowsModel::IdRole), built.rows[i].id) << i;
        EXPECT_EQ(model.count(), QString::number(built.rows.size()));
    };
    // Finds the stored record by id, changes a copy and saves it back with saveTransaction's flag
    // false; the addition further down passes true.
    auto edit = [&](const QString &id, auto change) {
        Transaction t = *std::find_if(store->data().txns.cbegin(), store->data().txns.cend(),
                                      [&](const Transaction &x) { return x.id == id; });
        change(t);
        store->saveTransaction(t, false);
    };

    // The newest row's amount: that row alone changes.
    edit("12", [](Transaction &t) { t.amount = -1234.5; });
    matchesLedger();
    // The edit must yield exactly one dataChanged, and it must span row 0 alone.
    ASSERT_EQ(dataChanged.count(), 1);
    EXPECT_EQ(dataChanged[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(dataChanged[0][1].toModelIndex().row(), 0);
    EXPECT_EQ(model.writeOffs()[0].category, "Travel");
    // Travel was 20 + 40 + 60 + 80 + 100 = 300 and now gains 1234.5, giving 1534.5 → $1,535. With
    // Office's 10 + 30 + … + 110 = 360, the total is 1894.5 → $1,895.
    EXPECT_EQ(model.writeOffs()[0].amount, "$1,535");
    EXPECT_EQ(model.deductibleTotal(), "$1,895");

    // A row of the preview moves below it, the plain one comes in, a new one
    // goes on top; then the shown rows follow "Show all".
    edit("11", [](Transaction &t) { t.date = "2025-11-30"; });
    matchesLedger();
    edit("plain", [](Transaction &t) { t.deductible = true; });
    matchesLedger();
    store->saveTransaction(txn("new", "2026-01-02", -3, "Meals", true), true);
    matchesLedger();
    model.toggleShowAll();
    showAll = true;
    // The twelve dated rows, the re-flagged plain row and the new row make 14.
    EXPECT_EQ(rows.rowCount(), 14);
    edit("1", [](Transaction &t) { t.deductible = false; });
    matchesLedger();
    EXPECT_EQ(rows.rowCount(), 13);
    // All these edits were followed with row removals and insertions; the rows model was never
    // reset.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_GE(removed.count(), 1);
    EXPECT_GE(inserted.count(), 1);

    // A change of the whole ledger builds the list again.
    plant([](AppData &d) { d.txns.removeFirst(); });
    // A whole-ledger write resets the rows model exactly once.
    matchesLedger();
    EXPECT_EQ(reset.count(), 1);
}

// The figures as a fresh pass over the ledger gives them, against the
// store's cached ones (read through the month column it keeps).
void expectFreshFigures(DataStore &store, const QDateTime &now, int step)
{
    // Each figure is compared on its own, so a failure names both the figure and the step that
    // drifted.
    const Metrics fresh(store.data(), store.selectedMonth(), now);
    const Metrics &kept = store.metrics();
    ASSERT_EQ(kept.series.size(), fresh.series.size()) << step;
    for (qsizetype i = 0; i < fresh.series.size(); ++i) {
        EXPECT_EQ(kept.series[i].m, fresh.series[i].m) << step;
        EXPECT_EQ(kept.series[i].rev, fresh.series[i].rev) << step;
        EXPECT_EQ(kept.series[i].spend, fresh.series[i].spend) << step;
    }
    ASSERT_EQ(kept.cats.size(), fresh.cats.size()) << step;
    for (qsizetype i = 0; i < fresh.cats.size(); ++i) {
        EXPECT_EQ(kept.cats[i].name, fresh.cats[i].name) << step;
        EXPECT_EQ(kept.cats[i].value, fresh.cats[i].value) << step;
    }
    EXPECT_EQ(kept.totalSpend, fresh.totalSpend) << step;
    EXPECT_EQ(kept.deductibleYTD, fresh.deductibleYTD) << step;
    EXPECT_EQ(kept.qProfit, fresh.qProfit) << step;
    EXPECT_EQ(kept.ytdProfit, fresh.ytdProfit) << step;
    EXPECT_EQ(kept.cash, fresh.cash) << step;
}

// Random runs of everything that writes transactions, through the store:
// single edits (dates across months, the deductible flag, expense and income
// swapped), an edit taken back, additions, removals, and the batch and
// whole-ledger writes (in-place batches, vendor merges and renames,
// re-filing by merchant, a category's expenses removed, an import's batch,
// a load). After each, the list, its write-offs and the figures match a
// build from the ledger; only a write of one transaction offers a change to
// follow.
TEST_F(TaxesModelTest, ARunOfStoreWritesKeepsTheListAndFiguresAsABuildGivesThem)
{
    // A fixed seed makes the 300 steps replay identically.
    std::mt19937 random(3939);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // The dates span two years plus a later month and an undated text. Revenue is among the
    // categories so that income moves between categories.
    const QStringList dates = {"2026-01-15", "2026-01-15", "2026-01-02", "2025-12-31", "2025-12-01",
                               "2025-11-20", "2025-08-15", "2024-06-30", "2026-02-01", "soon"};
    const QStringList categories = {"Office", "Travel", "Meals", "office", "Revenue"};
    int made = 0;
    // Merchant names come from the current vendors, so merges and renames find matching
    // transactions; with no vendors left they fall back to Shop.
    auto merchants = [&] {
        QStringList names;
        for (const Vendor &v : store->data().vendors)
            names.append(v.name);
        return names.isEmpty() ? QStringList{"Shop"} : names;
    };
    auto any = [&] {
        Transaction x = txn(QStringLiteral("t%1").arg(made++), dates[pick(int(dates.size()))],
                            (pick(4) == 0 ? 1 : -1) * (0.1 + pick(100000) / 100.0),
                            categories[pick(int(categories.size()))], pick(3) != 0);
        x.merchant = merchants()[pick(int(merchants().size()))];
        return x;
    };
    // Returns a copy changed in one field chosen at random, or replaced wholesale except for its
    // id.
    auto changed = [&](Transaction x) {
        switch (pick(7)) {
        case 0: x.amount = -(0.1 + pick(100000) / 100.0); break;
        case 1: x.date = dates[pick(int(dates.size()))]; break;
        case 2: x.deductible = !x.deductible; break;
        case 3: x.amount = -x.amount; break;
        case 4: x.category = categories[pick(int(categories.size()))]; break;
        case 5: x.merchant = merchants()[pick(int(merchants().size()))]; break;
        default: {
            const QString id = x.id;
            x = any();
            x.id = id;
            break;
        }
        }
        return x;
    };
    int cardsMade = 0;
    // Each call makes four vendors with fresh ids, so adding them again never repeats an id.
    auto cards = [&] {
        QList<Vendor> out;
        for (const char *name : {"Shop A", "Shop B", "Shop C", "Shop D"}) {
            Vendor v;
            v.id = QStringLiteral("v-%1").arg(cardsMade++);
            v.name = QLatin1String(name);
            out.append(v);
        }
        return out;
    };
    plant([&](AppData &d) { d.vendors = cards(); });
    QList<Transaction> start;
    for (int i = 0; i < 40; ++i)
        start.append(any());
    plant([&](AppData &d) { d.txns = start; });

    TaxesModel model(*store);
    std::optional<Transaction> undo; // the record as it was before the last edit
    bool showAll = false;
    QSignalSpy reset(model.rows(), &QAbstractItemModel::modelReset);
    int followed = 0;
    for (int step = 0; step < 300; ++step) {
        const QList<Transaction> &txns = store->data().txns;
        // The revision is read before the write, so afterwards the test can tell whether the
        // transactions changed and by how much.
        const quint64 revision = store->transactionsRevision();
        // Whether the store offers the change as one transaction written: a
        // single write does, a whole-ledger write never; an in-place batch
        // does when only one of its transactions changed.
        enum { none, one, either } offered = none;
        // Twelve write kinds are drawn evenly, two of them plain edits; an empty ledger always
        // adds.
        const int kind = txns.isEmpty() ? 2 : pick(12);
        if (kind <= 1) {
            const Transaction before = txns[pick(int(txns.size()))];
            store->saveTransaction(changed(before), false);
            undo = before;
            offered = one;
        } else if (kind == 2) {
            store->saveTransaction(any(), true);
            offered = one;
        } else if (kind == 3) {
            // The record is restored only if it still exists, since a later removal may have taken
            // it. A skipped restore writes nothing and leaves the revision unchanged.
            if (undo && std::any_of(txns.cbegin(), txns.cend(),
                                    [&](const Transaction &t) { return t.id == undo->id; }))
                store->saveTransaction(*undo, false);
            undo.reset();
            offered = one;
        } else if (kind == 4) {
            store->deleteTransaction(txns[pick(int(txns.size()))].id);
            offered = one;
        } else if (kind == 5 && txns.size() > 1) {
            // A batch written in place, as a refine or a vendor fold writes it.
            const qsizetype a = pick(int(txns.size()));
            // Picks a second index distinct from a: the offset of 1 to n − 1 wraps round, so with
            // n = 5 and a = 4 an offset of 1 gives 0.
            const qsizetype b = (a + 1 + pick(int(txns.size()) - 1)) % txns.size();
            ASSERT_TRUE(DataStoreTestAccess::writeInPlace(*store, {{a, changed(txns[a])}, {b, changed(txns[b])}}));
            // changed may leave a record equal to what it was, so the test cannot know whether one
            // or two records actually differ.
            offered = either;
        } else if (kind == 6) {
            const qsizetype a = pick(int(txns.size()));
            ASSERT_TRUE(DataStoreTestAccess::writeInPlace(*store, {{a, changed(txns[a])}}));
            offered = one;
        } else if (kind == 7) {
            offered = either;
            const QList<Vendor> &vendors = store->data().vendors;
            // Half the time the first two vendors are merged under the first one's name; otherwise
            // a single vendor is renamed with nothing folded in.
            if (vendors.size() > 1 && pick(2) == 0) {
                store->mergeVendors(vendors[0].id, {vendors[1].id}, vendors[0].name);
            } else if (!vendors.isEmpty()) {
                store->mergeVendors(vendors[pick(int(vendors.size()))].id, {},
                                    QStringLiteral("Shop %1").arg(made++));
            }
            // Keeps at least two vendors, so later merges still have something to fold.
            if (store->data().vendors.size() < 2)
                plant([&](AppData &d) { d.vendors += cards(); });
        } else if (kind == 8) {
            offered = either;
            store->learnMerchantCategory(merchants()[pick(int(merchants().size()))],
                                         categories[pick(int(categories.size()))]);
        } else if (kind == 9) {
            offered = either;
            store->removeBudgetAndExpenses(categories[pick(int(categories.size()))]);
        } else if (kind == 10) {
            // An import's batch, put first in one change.
            plant([&](AppData &d) {
                // Three new transactions go in front within a single plant, which is a
                // whole-ledger write.
                for (int i = 0; i < 3; ++i)
                    d.txns.prepend(any());
            });
        } else if (kind == 11) {
            // Reloads the same records in shuffled order; the list must still come out as a build
            // from the ledger gives it.
            AppData loaded = store->data();
            std::shuffle(loaded.txns.begin(), loaded.txns.end(), random);
            DataStoreTestAccess::setData(*store, loaded);
        }
        // Show all flips at steps 25, 75, 125 and so on, so both the preview and the full list are
        // checked.
        if (step % 50 == 25) {
            model.toggleShowAll();
            showAll = !showAll;
        }

        if (store->transactionsRevision() != revision) {
            // A write raises the revision by exactly one.
            ASSERT_EQ(store->transactionsRevision(), revision + 1) << step;
            const std::optional<DataStore::TransactionChange> &change = store->lastTransactionChange();
            // For the kinds whose answer is known, a single-record write must offer its change and
            // a whole-ledger write must not.
            if (offered != either) {
                EXPECT_EQ(change.has_value(), offered == one) << step;
            }
            // A change offered is followed, not built again.
            if (change) {
                // A followed change must not have reset the rows model.
                EXPECT_EQ(reset.count(), 0) << step;
                ++followed;
            }
            // Resets caused by whole-ledger writes are cleared, so each step's check sees only its
            // own.
            reset.clear();
            if (change) {
                // The change offered must belong to the revision just made, not to an earlier one.
                EXPECT_EQ(change->revision, store->transactionsRevision()) << step;
            }
        }
        const TaxSummary built = TaxSummary::of(store->data().txns);
        ASSERT_EQ(model.summary(), built) << step;
        const TaxRowsModel &rows = *model.rows();
        ASSERT_EQ(rows.rowCount(), showAll ? built.rows.size() : std::min<qsizetype>(8, built.rows.size()))
            << step;
        for (int i = 0; i < rows.rowCount(); ++i)
            ASSERT_EQ(rows.index(i).data(TaxRowsModel::IdRole), built.rows[i].id) << step << " row " << i;
        // Each bar fraction is a category's total divided by the largest total. It is compared
        // exactly, since the summaries were already found equal and both sides divide the same
        // doubles.
        const double scale = built.barScale();
        ASSERT_EQ(model.writeOffs().size(), built.writeOffs.size()) << step;
        for (qsizetype i = 0; i < built.writeOffs.size(); ++i) {
            EXPECT_EQ(model.writeOffs()[i].category, built.writeOffs[i].category) << step;
            EXPECT_EQ(model.writeOffs()[i].fraction, built.writeOffs[i].amount / scale) << step;
        }
        // The store's cached figures are checked after every write, whatever its kind.
        expectFreshFigures(*store, manualClock.now(), step);
    }
    // More than 100 of the 300 steps must have been followed incrementally, so the test covers
    // that path and not only rebuilds.
    EXPECT_GT(followed, 100);
}

} // namespace
} // namespace kestova::test
