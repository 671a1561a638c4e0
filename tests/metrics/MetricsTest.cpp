/*
 * Checks the Metrics figures computed from an AppData ledger for a selected month, a current time
 * and a time zone. Small builders make transactions, subscriptions, products and invoices carrying
 * only the fields the figures read. Each Case fills a ledger and checks a Metrics built from it,
 * by default for March 2025 seen at noon UTC on the 20th. Further tests pin the monthly factor of
 * each renewal frequency and the rounding of the product month-over-month percentage. They also
 * check that a MonthColumn, kept in step through replaced, inserted and removed, gives the same
 * figures as reading date texts. The last test fixes month matching to the first seven characters
 * of a date.
 */
#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/MonthColumn.h"
#include "kestova/model/AppData.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kestova;

namespace {

const QString march = QStringLiteral("2025-03");
const QDateTime midMarch(QDate(2025, 3, 20), QTime(12, 0), QTimeZone::utc());

// Negative amounts count as spending and positive ones as revenue. The id is derived from the
// date, so two transactions on one date share an id.
Transaction txn(const char *date, double amount, const char *category = "Office", bool deductible = false)
{
    Transaction t;
    t.id = QStringLiteral("t-%1").arg(QString::fromLatin1(date));
    t.date = QString::fromLatin1(date);
    t.merchant = QStringLiteral("Shop");
    t.category = QString::fromLatin1(category);
    t.amount = amount;
    t.deductible = deductible;
    return t;
}

// The default start date of 25 March is 5 days after the default now of 20 March.
Subscription sub(const char *name, double amount, RenewalFrequency frequency,
                 const char *start = "2025-03-25")
{
    Subscription s;
    s.id = QString::fromLatin1(name);
    s.name = QString::fromLatin1(name);
    s.amount = amount;
    s.frequency = frequency;
    s.startDate = QString::fromLatin1(start);
    return s;
}

Product product(const char *id, double commissionPct, QList<Product::Point> points)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.name = p.id;
    p.commissionPct = commissionPct;
    p.series = std::move(points);
    return p;
}

// Two lines (2 × 50 and 1 × 100) with 25 % tax: a total of 250.
Invoice invoice(Invoice::Status status, std::optional<QString> paidDate = std::nullopt)
{
    Invoice inv;
    inv.id = QStringLiteral("inv-1");
    inv.status = status;
    inv.paidDate = std::move(paidDate);
    inv.taxRate = 25;
    inv.items = {Invoice::LineItem{{}, QStringLiteral("Design"), 2, 50},
                 Invoice::LineItem{{}, QStringLiteral("Review"), 1, 100}};
    return inv;
}

// One text field of every element, in order.
template <class T> QStringList texts(const QList<T> &list, QString T::*field)
{
    QStringList out;
    for (const T &element : list)
        out.append(element.*field);
    return out;
}

// The defaults are read by aggregate initialisation in order, so a case that needs its own zone
// must also spell out month and now.
struct Case {
    const char *name;
    std::function<void(AppData &)> ledger;
    std::function<void(const Metrics &)> check;
    QString month = march;
    QDateTime now = midMarch;
    QTimeZone zone = QTimeZone::utc();
};

} // namespace

TEST(Metrics, FiguresOfSmallLedgers)
{
    using F = RenewalFrequency;
    using S = Invoice::Status;
    const Case cases[] = {
        {"empty ledger with the default budgets", [](AppData &d) { d = AppData::empty(); },
         [](const Metrics &m) {
             // The series is a six-month window that ends at the selected month.
             EXPECT_EQ(texts(m.series, &MonthPoint::m),
                       QStringList({"2024-10", "2024-11", "2024-12", "2025-01", "2025-02", "2025-03"}));
             EXPECT_EQ(m.series[0].label, QStringLiteral("Oct"));
             for (const MonthPoint &p : m.series) {
                 EXPECT_EQ(p.rev + p.spend + p.prodNet + p.ledgerRev, 0);
             }
             EXPECT_EQ(m.cur.m, QStringLiteral("2025-03"));
             EXPECT_EQ(m.prev.m, QStringLiteral("2025-02"));
             EXPECT_TRUE(m.cats.isEmpty() && m.subs.isEmpty() && m.dueSorted.isEmpty());
             EXPECT_TRUE(m.productRows.isEmpty() && m.invoices.isEmpty());
             EXPECT_EQ(m.totalSpend + m.avgSpend + m.runway + m.cash + m.subsMonthly, 0);
             EXPECT_EQ(m.prodMomPct + m.overdueCount + m.subsCount, 0);
             EXPECT_EQ(m.outstanding + m.paidThisMonth, 0);
             EXPECT_EQ(m.dueSoon, QStringLiteral("\u2014"));
             // AppData::empty() brings nine default budgets, all unspent on an empty ledger.
             ASSERT_EQ(m.budgetRows.size(), 9);
             for (const BudgetRow &row : m.budgetRows)
                 EXPECT_TRUE(row.spent == 0 && row.pct == 0) << row.category.toStdString();
             ASSERT_EQ(m.prodSeries.size(), 6);
             EXPECT_EQ(m.prodSeries[5].ym, QStringLiteral("2025-03"));
         }},
        {"records only outside the window: an empty month",
         [](AppData &d) {
             // Both transactions fall outside the window, yet cash still counts them: −80 + 30 =
             // −50.
             d.txns = {txn("2024-01-10", -80), txn("2025-04-01", 30)};
         },
         [](const Metrics &m) {
             EXPECT_EQ(m.cur.spend + m.cur.rev + m.avgSpend + m.ytdProfit + m.totalSpend, 0);
             EXPECT_TRUE(m.cats.isEmpty());
             EXPECT_DOUBLE_EQ(m.cash, -50);
         }},
        {"start balance only", [](AppData &d) { d.settings.startBalance = 1000; },
         [](const Metrics &m) {
             EXPECT_EQ(m.cash, 1000);
             // With no spending there is no average to divide by, and runway reads 0.
             EXPECT_EQ(m.runway, 0);
         }},
        {"deductible expense in the month",
         [](AppData &d) { d.txns = {txn("2025-03-10", -50, "Office", true)}; },
         [](const Metrics &m) {
             EXPECT_EQ(m.cur.spend, 50);
             ASSERT_EQ(m.cats.size(), 1);
             EXPECT_EQ(m.cats[0].name, QStringLiteral("Office"));
             EXPECT_EQ(m.cats[0].value, 50);
             EXPECT_EQ(m.cats[0].pct, 100);
             EXPECT_EQ(m.totalSpend, 50);
             EXPECT_EQ(m.deductibleYTD, 50);
             EXPECT_EQ(m.cash, -50);
             // A single spend of 50 averages to 50 ÷ 3, and runway is cash divided by that
             // average: −50 ÷ (50 ÷ 3) = −3.
             EXPECT_DOUBLE_EQ(m.avgSpend, 50.0 / 3);
             EXPECT_DOUBLE_EQ(m.runway, -3);
             EXPECT_EQ(m.ytdProfit, -50);
             EXPECT_EQ(m.qProfit, -50);
         }},
        {"deductible expense three years old",
         [](AppData &d) { d.txns = {txn("2022-03-10", -50, "Office", true)}; },
         [](const Metrics &m) {
             EXPECT_EQ(m.deductibleYTD, 50);
             EXPECT_EQ(m.cash, -50);
             EXPECT_EQ(m.cur.spend + m.totalSpend + m.avgSpend, 0);
             EXPECT_TRUE(m.cats.isEmpty());
         }},
        {"income, a zero amount and a positive amount in an expense category",
         [](AppData &d) {
             d.txns = {txn("2025-03-02", 200, "Income"), txn("2025-03-03", 0, "Office", true),
                       txn("2025-03-04", 30, "Office")};
         },
         [](const Metrics &m) {
             // Positive amounts are revenue whatever their category: 200 + 0 + 30 = 230. The zero
             // amount is neither spend nor revenue and makes no category slice.
             EXPECT_EQ(m.cur.ledgerRev, 230);
             EXPECT_EQ(m.cur.rev, 230);
             EXPECT_EQ(m.cur.spend, 0);
             EXPECT_EQ(m.cash, 230);
             EXPECT_TRUE(m.cats.isEmpty()) << "the zero amount makes no slice";
             // The only deductible transaction has amount 0, so it adds nothing to deductibleYTD.
             EXPECT_EQ(m.deductibleYTD, 0);
         }},
        {"a spend of 0.40 shares against a floor of 1",
         [](AppData &d) { d.txns = {txn("2025-03-05", -0.4)}; },
         [](const Metrics &m) {
             EXPECT_DOUBLE_EQ(m.totalSpend, 0.4);
             ASSERT_EQ(m.cats.size(), 1);
             // Shares are divided by at least 1, so 0.4 ÷ max(0.4, 1) = 40%.
             EXPECT_EQ(m.cats[0].pct, 40);
         }},
        {"categories largest first, spend of other months left out",
         [](AppData &d) {
             d.txns = {txn("2025-03-05", -1, "Fees"), txn("2025-02-05", -9, "Travel"),
                       txn("2025-03-06", -2, "Travel"), txn("2025-03-07", -1, "Travel")};
         },
         [](const Metrics &m) {
             ASSERT_EQ(m.cats.size(), 2);
             EXPECT_EQ(m.cats[0].name, QStringLiteral("Travel"));
             // In March, Travel spends 2 + 1 = 3 of the 4 total, giving 75%, and Fees 1 of 4,
             // giving 25%. February's 9 goes into prev. The average is (9 + 4) ÷ 3.
             EXPECT_EQ(m.cats[0].pct, 75);
             EXPECT_EQ(m.cats[1].pct, 25);
             EXPECT_EQ(m.prev.spend, 9);
             EXPECT_DOUBLE_EQ(m.avgSpend, 13.0 / 3);
         }},
        {"budgets at 101 %, 100 %, limit 0, another letter case and a near-zero limit",
         [](AppData &d) {
             d.txns = {txn("2025-03-05", -505, "Travel"), txn("2025-03-06", -500, "Office")};
             d.budgets = {
                 {"Travel", 500}, {"Office", 500}, {"Office", 0}, {"travel", 500}, {"Travel", 1e-300}};
         },
         [](const Metrics &m) {
             // Each budget entry keeps its own row, even duplicates. Category matching is
             // case-sensitive, so "travel" has spent 0. A limit of 0 reports 0%. Dividing 505 by
             // 1e-300 saturates to the largest qint64.
             ASSERT_EQ(m.budgetRows.size(), 5);
             EXPECT_EQ(m.budgetRows[0].spent, 505);
             EXPECT_EQ(m.budgetRows[0].pct, 101);
             EXPECT_EQ(m.budgetRows[1].pct, 100);
             EXPECT_EQ(m.budgetRows[2].spent, 500);
             EXPECT_EQ(m.budgetRows[2].pct, 0);
             EXPECT_EQ(m.budgetRows[3].spent, 0);
             EXPECT_EQ(m.budgetRows[4].pct, std::numeric_limits<qint64>::max());
         }},
        {"subscriptions: monthly cost and renewal order",
         [](AppData &d) {
             d.subs = {sub("Yearly", 120, F::Yearly, "2025-03-28"),
                       sub("Hosting", 10, F::Weekly, "2025-03-23"),
                       sub("Backup", 60, F::Custom, "2025-03-23"), sub("Old", 0, F::Monthly, "2024-01-30")};
             d.subs[2].customIntervalMonths = 6;
         },
         [](const Metrics &m) {
             // Yearly 120 becomes 10 a month, weekly 10 becomes 10 × 52 ÷ 12, and Old at 0 adds
             // nothing. subsCount still counts Old.
             EXPECT_DOUBLE_EQ(m.subsMonthly, 10 + 10 * 52.0 / 12 + 5);
             EXPECT_EQ(m.subsCount, 4);
             EXPECT_EQ(texts(m.subs, &Subscription::name),
                       QStringList({"Yearly", "Hosting", "Backup", "Old"}));
             // Hosting and Backup are both due in 3 days: ledger order holds.
             EXPECT_EQ(texts(m.dueSorted, &Subscription::name),
                       QStringList({"Hosting", "Backup", "Yearly", "Old"}));
             EXPECT_EQ(m.dueSoon, QStringLiteral("Hosting in 3d"));
         }},
        {"a subscription renewing today",
         [](AppData &d) { d.subs = {sub("Hosting", 5, F::Monthly, "2025-02-20")}; },
         // Due 20 March 00:00 UTC is still the 19th five hours west.
         [](const Metrics &m) { EXPECT_EQ(m.dueSoon, QStringLiteral("Hosting in 0d")); }, march,
         QDateTime(QDate(2025, 3, 19), QTime(12, 0), QTimeZone::utc()), QTimeZone(-5 * 3600)},
        {"product points inside and outside the window",
         [](AppData &d) {
             d.products = {product("a", 30, {{"2025-03", 4, 100}, {"2023-03", 9, 1000}, {"2025-03", 1, 50}}),
                           product("b", 0, {{"2025-02", 2, 200}, {"2025-01", 5, 40}}),
                           product("c", 10, {{"2025-03", 1, 10}})};
         },
         [](const Metrics &m) {
             // Net is gross less the commission percentage: 100 at 30% gives 70, 50 at 30% gives
             // 35, and 10 at 10% gives 9. Only March points count: gross 100 + 50 + 10, units 4 +
             // 1 + 1.
             EXPECT_DOUBLE_EQ(m.prodCur.net, 70 + 35 + 9);
             EXPECT_EQ(m.prodCur.gross, 160);
             EXPECT_EQ(m.prodCur.units, 6);
             EXPECT_EQ(m.prodPrevNet, 200);
             EXPECT_DOUBLE_EQ(m.prodNetTotal, 114 + 200 + 40);
             // Cash adds product nets only inside the window: 114 + 200 + 40 = 354. The 2023 point
             // is left out.
             EXPECT_DOUBLE_EQ(m.cash, 354) << "the old point stays out of cash";
             EXPECT_DOUBLE_EQ(m.cur.rev, 114);
             EXPECT_EQ(m.prodSeries[4].units, 2);
             EXPECT_EQ(m.prodSeries[3].gross, 40);
             ASSERT_EQ(m.productRows.size(), 3);
             // a: only the first point of the month is its current one.
             EXPECT_EQ(m.productRows[0].id, QStringLiteral("a"));
             EXPECT_EQ(m.productRows[0].curUnits, 4);
             EXPECT_DOUBLE_EQ(m.productRows[0].curNet, 70);
             // grossYTD for a adds all three of its points, 100 + 1000 + 50 = 1150, and netYTD is
             // 70% of that.
             EXPECT_EQ(m.productRows[0].grossYTD, 1150);
             EXPECT_DOUBLE_EQ(m.productRows[0].netYTD, 805);
             // The rows come in the order a, c, b, which matches their current nets of 70, 9 and
             // 0.
             EXPECT_EQ(m.productRows[1].id, QStringLiteral("c"));
             EXPECT_EQ(m.productRows[2].id, QStringLiteral("b"));
             EXPECT_EQ(m.productRows[2].curNet, 0);
             EXPECT_EQ(m.prodMomPct, -43) << "(114 − 200) ÷ 200";
         }},
        {"invoices of each status",
         [](AppData &d) {
             d.invoices = {invoice(S::Sent),
                           invoice(S::Overdue),
                           invoice(S::Paid, QStringLiteral("2025-03-31")),
                           invoice(S::Paid, QStringLiteral("2025-04-01")),
                           invoice(S::Paid),
                           invoice(S::Draft)};
         },
         [](const Metrics &m) {
             EXPECT_EQ(m.invoices.size(), 6);
             // Outstanding adds the Sent and Overdue invoices, 2 × 250. paidThisMonth takes only
             // the invoice paid on 31 March. The April payment, the paid invoice without a date
             // and the draft are left out.
             EXPECT_EQ(m.outstanding, 500);
             EXPECT_EQ(m.overdueCount, 1);
             EXPECT_EQ(m.paidThisMonth, 250);
             EXPECT_EQ(m.cash, 0) << "invoices are not cash until booked";
         }},
        {"a foreign receipt counts as stored, before and after conversion",
         [](AppData &d) {
             Transaction before = txn("2025-03-05", -100, "Travel");
             before.currencyCode = QStringLiteral("EUR");
             Transaction after = txn("2025-03-06", -108.5, "Travel");
             after.currencyCode = QStringLiteral("USD");
             after.originalCurrency = QStringLiteral("EUR");
             after.originalAmount = -100;
             after.conversionRate = 1.085;
             d.txns = {before, after};
         },
         [](const Metrics &m) { EXPECT_DOUBLE_EQ(m.totalSpend, 208.5); }},
        {"the last and the first day of a month",
         [](AppData &d) {
             d.txns = {txn("2025-03-31", -5), txn("2025-04-01", -7), txn("2025-02-28", -11)};
         },
         [](const Metrics &m) {
             EXPECT_EQ(m.cur.spend, 5);
             EXPECT_EQ(m.prev.spend, 11);
             EXPECT_EQ(m.totalSpend, 5);
         }},
        {"a window across a year end",
         [](AppData &d) {
             d.txns = {txn("2024-12-31", -5), txn("2024-10-01", -7), txn("2024-08-31", -100)};
         },
         [](const Metrics &m) {
             // With February selected, the window runs back across the year end to September 2024.
             EXPECT_EQ(texts(m.series, &MonthPoint::m),
                       QStringList({"2024-09", "2024-10", "2024-11", "2024-12", "2025-01", "2025-02"}));
             EXPECT_EQ(m.series[3].label, QStringLiteral("Dec"));
             EXPECT_EQ(m.series[3].spend, 5);
             // ytdProfit counts the October and December spends, 7 + 5, but not August's 100.
             // qProfit counts only December's 5.
             EXPECT_EQ(m.ytdProfit, -12);
             EXPECT_EQ(m.qProfit, -5);
         },
         QStringLiteral("2025-02")},
        {"an unreadable key: the window ends at the UTC month of now, the month figures are 0",
         [](AppData &d) {
             // "2025-13" is not a valid month, so the series ends at the UTC month of now, April.
             // Month-keyed figures such as categories, budget spend, product current values and
             // paid invoices read 0, while the series points still add up the dated spends.
             d.txns = {txn("2025-04-01", -5, "Office"), txn("2025-03-31", -3, "Office")};
             d.budgets = {{"Office", 10}};
             d.products = {product("a", 0, {{"2025-04", 1, 10}})};
             d.invoices = {invoice(S::Paid, QStringLiteral("2025-04-01"))};
             d.subs = {sub("Hosting", 5, F::Monthly, "2025-04-02")};
         },
         [](const Metrics &m) {
             ASSERT_EQ(m.series.size(), 6);
             EXPECT_EQ(m.cur.m, QStringLiteral("2025-04")) << "the user's day is still 31 March";
             EXPECT_EQ(m.cur.spend, 5);
             EXPECT_EQ(m.prev.spend, 3);
             EXPECT_TRUE(m.cats.isEmpty());
             EXPECT_EQ(m.budgetRows[0].spent, 0);
             EXPECT_EQ(m.prodCur.net, 0);
             EXPECT_EQ(m.productRows[0].curGross, 0);
             EXPECT_EQ(m.paidThisMonth, 0);
             // Due 2 April 00:00 UTC is 1 April in the user's zone; today there is 31 March.
             EXPECT_EQ(m.dueSoon, QStringLiteral("Hosting in 1d"));
         },
         QStringLiteral("2025-13"), QDateTime(QDate(2025, 4, 1), QTime(0, 30), QTimeZone::utc()),
         QTimeZone(-5 * 3600)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppData data;
        c.ledger(data);
        c.check(Metrics(data, c.month, c.now, c.zone));
    }
}

TEST(Metrics, MonthlyFactorPerFrequency)
{
    using F = RenewalFrequency;
    const struct {
        F frequency;
        double monthly; // of 120 per renewal
    } cases[] = {
        {F::Weekly, 520},      {F::Monthly, 120},   {F::Quarterly, 40},
        {F::Yearly, 10},       {F::Every2Years, 5}, {F::Every3Years, 120.0 / 36},
        {F::Every4Years, 2.5}, {F::Every5Years, 2}, {F::Custom, 10},
    };
    // For 120 per renewal: weekly gives 120 × 52 ÷ 12 = 520, quarterly 40, and every three years
    // 120 ÷ 36.
    for (const auto &c : cases) {
        AppData data;
        data.subs = {sub("S", 120, c.frequency)};
        data.subs[0].customIntervalMonths = 3;
        EXPECT_DOUBLE_EQ(Metrics(data, march, midMarch).subsMonthly, c.monthly)
            << rawValue(c.frequency).toStdString();
    }
}

TEST(Metrics, ProductMonthOverMonthRoundsHalvesAwayFromZero)
{
    const struct {
        double previous, current;
        qint64 pct;
    } cases[] = {{0, 500, 0},
                 {200, 250, 25},
                 {200, 199, -1},
                 {200, 201, 1},
                 {1e-300, 1e300, std::numeric_limits<qint64>::max()},
                 {-1e-300, 1e300, std::numeric_limits<qint64>::min()}};
    for (const auto &c : cases) {
        AppData data;
        data.products = {product("p", 0, {{"2025-02", 1, c.previous}, {"2025-03", 1, c.current}})};
        EXPECT_EQ(Metrics(data, march, midMarch).prodMomPct, c.pct) << c.previous << " → " << c.current;
    }
}

namespace {

// The month column, moved along by single writes, gives the figures the
// dates give.
void expectSameFigures(const AppData &data, const QString &month, const MonthColumn &months, const char *what)
{
    SCOPED_TRACE(what);
    // plain reads the date texts, while numbered gets the same ledger together with the month
    // column. Each figure below must match between the two.
    const Metrics plain(data, month, midMarch, QTimeZone::utc());
    const Metrics numbered(data, month, midMarch, QTimeZone::utc(), &months);
    ASSERT_EQ(plain.series.size(), numbered.series.size());
    for (qsizetype i = 0; i < plain.series.size(); ++i) {
        EXPECT_EQ(plain.series[i].m, numbered.series[i].m);
        EXPECT_EQ(plain.series[i].rev, numbered.series[i].rev);
        EXPECT_EQ(plain.series[i].spend, numbered.series[i].spend);
    }
    ASSERT_EQ(plain.cats.size(), numbered.cats.size());
    for (qsizetype i = 0; i < plain.cats.size(); ++i) {
        EXPECT_EQ(plain.cats[i].name, numbered.cats[i].name);
        EXPECT_EQ(plain.cats[i].value, numbered.cats[i].value);
    }
    EXPECT_EQ(plain.totalSpend, numbered.totalSpend);
    EXPECT_EQ(plain.deductibleYTD, numbered.deductibleYTD);
    EXPECT_EQ(plain.qProfit, numbered.qProfit);
    EXPECT_EQ(plain.ytdProfit, numbered.ytdProfit);
    EXPECT_EQ(plain.cash, numbered.cash);
}

} // namespace

TEST(Metrics, TheMonthColumnGivesTheFiguresTheDatesGive)
{
    AppData data;
    // The list mixes a bare month, an unpadded date and "soon", so the column must treat those
    // texts the way the plain comparison does.
    data.txns = {txn("2025-03-02", -100), txn("2025-02-11", 900, "Revenue"), txn("2025-03", -5, "Meals"),
                 txn("2025-3-9", -7), txn("soon", -3), txn("2024-12-31", -40, "Office", true),
                 txn("2025-03-30", 250, "Revenue")};
    MonthColumn months;
    months.build(data.txns);
    expectSameFigures(data, march, months, "built");
    // An odd selected month only matches the same odd text.
    expectSameFigures(data, QStringLiteral("2025-3-"), months, "odd month");

    // Each edit to data.txns is mirrored on the column at the same index before the figures are
    // compared again.
    Transaction moved = data.txns[0];
    moved.date = QStringLiteral("2025-01-15");
    data.txns[0] = moved;
    months.replaced(0, moved);
    expectSameFigures(data, march, months, "an edit that changes the month");

    const Transaction added = txn("2025-04-01", -60, "Travel");
    data.txns.prepend(added);
    months.inserted(0, added);
    expectSameFigures(data, march, months, "an addition of a month never seen");
    expectSameFigures(data, QStringLiteral("2025-04"), months, "the new month selected");

    // After the prepend above, index 3 is a different transaction than it was originally, and the
    // column is told about that same index.
    data.txns.removeAt(3);
    months.removed(3);
    expectSameFigures(data, march, months, "a removal");

    // A column that no longer matches the list is not used.
    data.txns.append(txn("2025-03-03", -1));
    expectSameFigures(data, march, months, "a column one short");
}

// A transaction belongs to a month when its date text starts with the
// month's seven characters, whatever the rest: a bare "yyyy-MM" counts, a
// short or unpadded date does not.
TEST(Metrics, MonthsAreMatchedOnTheDatesFirstSevenCharacters)
{
    AppData data;
    data.txns = {txn("2025-03", -5, "Meals"),       txn("2025-03-31T23:00", -7, "Meals"),
                 txn("2025-3-9", -100, "Meals"),    txn("2025-0", -100, "Meals"),
                 txn("soon", -100, "Meals"),        txn("", -100, "Meals"),
                 txn("2025-02-28", 40, "Revenue"), txn("2025-01x", -100, "Meals")};
    const Metrics m(data, march, midMarch, QTimeZone::utc());
    // "2025-03" and "2025-03-31T23:00" match March, so 5 + 7 = 12. "2025-3-9", "2025-0", "soon"
    // and the empty date do not. "2025-01x" belongs to January, which is series index 3.
    EXPECT_DOUBLE_EQ(m.cur.spend, 12);
    ASSERT_EQ(m.cats.size(), 1);
    EXPECT_DOUBLE_EQ(m.cats[0].value, 12);
    EXPECT_DOUBLE_EQ(m.prev.rev, 40);
    EXPECT_DOUBLE_EQ(m.series[3].spend, 100); // "2025-01" and an eighth character
    // A selected month of another length is matched as text.
    const Metrics odd(data, QStringLiteral("2025-3-"), midMarch, QTimeZone::utc());
    // The seven-character text "2025-3-" matches only "2025-3-9", giving its 100.
    ASSERT_EQ(odd.cats.size(), 1);
    EXPECT_DOUBLE_EQ(odd.cats[0].value, 100);
}
