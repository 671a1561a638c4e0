/*
 * Checks the overview model that turns the store's ledger into greeting text, four KPI cards,
 * category and renewal rows, and navigation. Fixture tests build an OverviewModel on the started
 * store with the manual clock and a time zone, plant data, and read the results. The OverviewKpis
 * test calls the static kpisFor directly on hand-made Metrics, so the badge rules are checked
 * without a store. expectBadge compares a card's delta text, arrow, good-or-bad flag, sparkline
 * and colour in one call.
 */
#include "OverviewTestSupport.h"

#include "kestova/components/Sparkline.h"
#include "kestova/metrics/Metrics.h"
#include "kestova/screens/overview/OverviewModel.h"
#include "kestova/ui/theme/Color.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// These are the exact arrow and minus characters the model writes, so comparisons use them rather
// than ASCII look-alikes.
const QString up = QStringLiteral("\u2191");
const QString down = QStringLiteral("\u2193");
const QString minus = QStringLiteral("\u2212");
const QColor green = colorFromHex(QStringLiteral("#1f6f5c"));
const QColor rust = colorFromHex(QStringLiteral("#b27049"));

// Sets current and previous month revenue and spend plus the cash balance; every other Metrics
// field keeps its default.
Metrics figures(double rev, double spend, double prevRev, double prevSpend, double cash = 0)
{
    Metrics m;
    m.cur.rev = rev;
    m.cur.spend = spend;
    m.prev.rev = prevRev;
    m.prev.spend = prevSpend;
    m.cash = cash;
    return m;
}

// An empty positive means a neutral badge. rising picks the sample rising or falling sparkline.
struct Badge {
    QString delta;
    QString arrow;
    std::optional<bool> positive;
    bool rising;
    QColor color;
};

void expectBadge(const KPISpec &spec, const Badge &want)
{
    // Puts the card's label into any failure message, since several badges are checked per test.
    SCOPED_TRACE(spec.label.toStdString());
    EXPECT_EQ(spec.delta, want.delta);
    EXPECT_EQ(spec.arrow, want.arrow);
    EXPECT_EQ(spec.positive, want.positive);
    EXPECT_EQ(spec.spark, want.rising ? sampleSparkUp() : sampleSparkDown());
    EXPECT_EQ(spec.sparkColor, want.color);
}

} // namespace

TEST_F(OverviewTest, GreetingFollowsTheLocalHourAndTheFirstName)
{
    OverviewModel model(*store, manualClock, utc);
    const struct {
        QTime time;
        const char *greeting;
    } hours[] = {{QTime(11, 59), "Good morning"},
                 {QTime(12, 0), "Good afternoon"},
                 {QTime(17, 59), "Good afternoon"},
                 {QTime(18, 0), "Good evening"},
                 {QTime(0, 0), "Good morning"}};
    // Noon and 18:00 each start the later greeting: 11:59 is morning, 12:00 and 17:59 are
    // afternoon, 18:00 is evening, and midnight is morning again.
    for (const auto &h : hours) {
        manualClock.setNow(QDateTime(QDate(2026, 1, 15), h.time, utc));
        EXPECT_EQ(model.greeting(), QString::fromUtf8(h.greeting)) << h.time.toString().toStdString();
    }
    // The hour is the user's: 18:00 UTC is still afternoon five hours west.
    manualClock.setNow(QDateTime(QDate(2026, 1, 15), QTime(18, 0), utc));
    // With an offset of -18000 seconds, 18:00 UTC is 13:00 local time.
    EXPECT_EQ(OverviewModel(*store, manualClock, QTimeZone(-5 * 3600)).greeting(),
              QStringLiteral("Good afternoon"));

    const struct {
        const char *name;
        const char *first;
    } names[] = {{"Ada Lovelace", "Ada"}, {"  Ada  Byron ", "Ada"}, {"", "there"}, {"   ", "there"}};
    // firstName trims the name, takes the first word even across repeated spaces, and falls back
    // to there for empty or blank names.
    for (const auto &n : names)
        EXPECT_EQ(OverviewModel::firstName(QString::fromUtf8(n.name)), QString::fromUtf8(n.first)) << n.name;

    plant([](AppData &data) {
        data.settings.name = QStringLiteral("Ada Lovelace");
        data.settings.company.clear();
    });
    // The loop left the clock at 18:00 UTC, so the greeting is evening. The cleared company goes
    // into the subtitle as it is, with no fallback word.
    EXPECT_EQ(model.title(), QStringLiteral("Good evening, Ada"));
    EXPECT_EQ(model.subtitle(), QStringLiteral("Here's how  is doing this month."));
}

TEST_F(OverviewTest, AnEmptyLedgerShowsZerosAndNeutralBadges)
{
    OverviewModel model(*store, manualClock, utc);
    const QList<KPISpec> &k = model.kpis();
    // Four cards in this order: net profit, revenue, spend and cash.
    ASSERT_EQ(k.size(), 4);
    EXPECT_EQ(k[0].label, QStringLiteral("Net profit"));
    EXPECT_EQ(k[0].value, QStringLiteral("$0"));
    EXPECT_EQ(k[0].sub, QStringLiteral("+$0 vs last month"));
    expectBadge(k[0], {QStringLiteral("0%"), up, true, true, green});
    EXPECT_EQ(k[1].value, QStringLiteral("$0"));
    EXPECT_EQ(k[1].sub, QStringLiteral("this month"));
    expectBadge(k[1], {QStringLiteral("0%"), up, true, true, green});
    EXPECT_EQ(k[2].value, QStringLiteral("$0"));
    EXPECT_EQ(k[2].sub, QStringLiteral("0 categories"));
    // With no change, the spend card takes the down arrow and falling sparkline, yet still counts
    // as good news.
    expectBadge(k[2], {QStringLiteral("0%"), down, true, false, green});
    EXPECT_EQ(k[3].value, QStringLiteral("$0"));
    EXPECT_EQ(k[3].sub, QStringLiteral("0.0 months runway"));
    expectBadge(k[3], {QStringLiteral("Stable"), QStringLiteral("\u00b7"), std::nullopt, true, green});

    EXPECT_TRUE(model.spendEmpty());
    EXPECT_TRUE(model.categoryRows().isEmpty());
    EXPECT_EQ(model.revenueTotal(), QStringLiteral("$0 \u00b7 6 mo"));
    EXPECT_TRUE(model.renewals().isEmpty());
    // The title counts four insights while two insight rows are listed, even on an empty ledger.
    EXPECT_EQ(model.insightsTitle(), QStringLiteral("Insights (4)"));
    EXPECT_EQ(model.insightRows().size(), 2);
    // The series spans six months ending in the selected month.
    EXPECT_EQ(model.series().size(), 6);
    EXPECT_EQ(model.month(), QStringLiteral("2026-01"));
}

// A percentage is the change over the previous value, written with at most one decimal. For
// example, 200 to 250 is 50/200, which is 25%; 300 to 250 is -50/300, which is 16.7%. A previous
// value of 0 gives 0%.
TEST(OverviewKpis, ChangesPickBadgesSparklinesAndColours)
{
    // Revenue 200 → 250: a 25 % rise.
    expectBadge(OverviewModel::kpisFor(figures(250, 0, 200, 0))[1],
                {QStringLiteral("25%"), up, true, true, green});
    // 300 → 250: 16.7 % down, bad news, but the revenue line stays rising and green.
    expectBadge(OverviewModel::kpisFor(figures(250, 0, 300, 0))[1],
                {QStringLiteral("16.7%"), down, false, true, green});
    // From nothing the change is 0.
    expectBadge(OverviewModel::kpisFor(figures(500, 0, 0, 0))[1],
                {QStringLiteral("0%"), up, true, true, green});

    // Net −500 against 0: the sub-line shows the drop, the badge 0 %.
    const QList<KPISpec> loss = OverviewModel::kpisFor(figures(0, 500, 0, 0));
    // The sub-line writes the net change with the model's minus sign. The badge stays at 0%
    // because the previous net was 0. In the next check, net going from 1,000 to 400 is
    // -600/1,000, which is 60% down.
    EXPECT_EQ(loss[0].sub, minus + QStringLiteral("$500 vs last month"));
    expectBadge(loss[0], {QStringLiteral("0%"), up, true, true, green});
    // Net falling from 1,000 to 400: bad news on the falling line.
    expectBadge(OverviewModel::kpisFor(figures(1000, 600, 1000, 0))[0],
                {QStringLiteral("60%"), down, false, false, rust});
    // The value is rounded to whole dollars: 1234.5 becomes 1,235.
    EXPECT_EQ(OverviewModel::kpisFor(figures(0, 1234.5, 0, 0))[0].value, QStringLiteral("$-1,235"));

    // Spending more is bad news; the same spend is good.
    expectBadge(OverviewModel::kpisFor(figures(0, 120, 0, 100))[2],
                {QStringLiteral("20%"), up, false, true, rust});
    // Spend going from 100 to 120 is +20%, marked bad and rust. An unchanged spend gives 0% with
    // the down arrow and counts as good.
    expectBadge(OverviewModel::kpisFor(figures(0, 100, 0, 100))[2],
                {QStringLiteral("0%"), down, true, false, green});

    // Cash measured against the cash before this month's net.
    expectBadge(OverviewModel::kpisFor(figures(0, 0, 0, 0, 1000))[3],
                {QStringLiteral("Stable"), QStringLiteral("\u00b7"), std::nullopt, true, green});
    // The cash reference is cash minus this month's net. With a net of 0 the reference is the
    // 1,000 itself, so the change is 0.
    EXPECT_EQ(OverviewModel::kpisFor(figures(0, 0, 0, 0, 1000))[3].value, QStringLiteral("$1,000"));
    // A net of +500 with cash of 1,500 gives a reference of 1,000, so the change is +500/1,000,
    // which is 50% up.
    expectBadge(OverviewModel::kpisFor(figures(500, 0, 0, 0, 1500))[3],
                {QStringLiteral("50%"), up, true, true, green});
    // A net of -500 with cash of 1,500 gives a reference of 2,000, so the change is -500/2,000,
    // which is 25% down. Below, a 0.001 spend on 100,000 cash is about -0.000001% and reads
    // Stable. Then 1e300 over 1e-300 overflows to infinity and is written as an em dash.
    expectBadge(OverviewModel::kpisFor(figures(0, 500, 0, 0, 1500))[3],
                {QStringLiteral("25%"), down, false, false, rust});
    // A change that rounds to 0.0 from below reads "Stable" too.
    expectBadge(OverviewModel::kpisFor(figures(0, 0.001, 0, 0, 100000))[3],
                {QStringLiteral("Stable"), QStringLiteral("\u00b7"), std::nullopt, true, green});
    // Against a reference next to zero the change is too large to write.
    EXPECT_EQ(OverviewModel::kpisFor(figures(1e300, 0, 1e-300, 0))[1].delta, QStringLiteral("\u2014"));
}

TEST_F(OverviewTest, CardsListTheSixLargestCategoriesAndTheFourSoonestRenewals)
{
    plant([](AppData &data) {
        // Eight spending categories from 800 down to 100 in steps of 100, totalling 3,600, all on
        // 5 January.
        const char *categories[] = {"Payroll",  "Office",      "Travel",        "Marketing",
                                    "Hardware", "Contractors", "Cloud & Infra", "Other"};
        for (int i = 0; i < 8; ++i)
            data.txns.append(txn(QString::number(i), QStringLiteral("2026-01-05"), -(800.0 - 100 * i),
                                 QString::fromUtf8(categories[i])));
        // Tiny's 0.2 is 0.2/3,600.2 of spend, which rounds to 0%, so it sorts last.
        data.txns.append(
            txn(QStringLiteral("tiny"), QStringLiteral("2026-01-06"), -0.2, QStringLiteral("Tiny")));
        // Income from November 2025: outside the selected month, but inside the six-month window
        // from August 2025 to January 2026.
        data.txns.append(
            txn(QStringLiteral("old"), QStringLiteral("2025-11-02"), 700, QStringLiteral("Revenue")));
        // Against the clock's 15 January 2026, these starts fall 15, 1, 3, 5 and 10 days ahead.
        // Late, the furthest, is the one dropped.
        data.subs = {sub(QStringLiteral("s1"), QStringLiteral("Late"), 5, QStringLiteral("2026-01-30")),
                     sub(QStringLiteral("s2"), QStringLiteral("Tools"), 9.5, QStringLiteral("2026-01-16")),
                     sub(QStringLiteral("s3"), QStringLiteral("Cloud"), 1234.5, QStringLiteral("2026-01-18")),
                     sub(QStringLiteral("s4"), QStringLiteral("Mail"), 3, QStringLiteral("2026-01-20")),
                     sub(QStringLiteral("s5"), QStringLiteral("Docs"), 4, QStringLiteral("2026-01-25"))};
    });
    OverviewModel model(*store, manualClock, utc);

    // cats keeps all nine spending slices while categoryRows stops at six; the Revenue entry is
    // not among them.
    ASSERT_EQ(model.cats().size(), 9) << "the donut gets every slice";
    ASSERT_EQ(model.categoryRows().size(), 6);
    EXPECT_EQ(model.categoryRows()[0].name, QStringLiteral("Payroll"));
    EXPECT_EQ(model.categoryRows()[0].amount, QStringLiteral("$800"));
    EXPECT_EQ(model.categoryRows()[0].share, QString::number(model.cats()[0].pct) + QLatin1Char('%'));
    EXPECT_EQ(model.cats().last().name, QStringLiteral("Tiny"));
    EXPECT_EQ(model.cats().last().pct, 0);
    EXPECT_EQ(model.revenueTotal(), QStringLiteral("$700 \u00b7 6 mo"))
        << "earlier months of the window count";
    // The spend card's category count matches cats, Tiny included.
    EXPECT_EQ(model.kpis()[2].sub, QStringLiteral("9 categories"));

    QStringList names, amounts;
    QList<int> days;
    for (const OverviewModel::RenewalRow &row : model.renewals()) {
        names << row.name;
        amounts << row.amount;
        days << row.days;
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Tools"), QStringLiteral("Cloud"), QStringLiteral("Mail"),
                                  QStringLiteral("Docs")}));
    // Renewal amounts keep cents, unlike the whole-dollar KPI values.
    EXPECT_EQ(amounts, (QStringList{QStringLiteral("$9.50"), QStringLiteral("$1,234.50"),
                                    QStringLiteral("$3.00"), QStringLiteral("$4.00")}));
    EXPECT_EQ(days, (QList<int>{1, 3, 5, 10}));
}

TEST_F(OverviewTest, FollowsTheMonthAndTheLedgerAndNavigates)
{
    OverviewModel model(*store, manualClock, utc);
    // The spy lets each step check whether a store update made the model emit changed.
    QSignalSpy changed(&model, &OverviewModel::changed);

    store->setSelectedMonth(QStringLiteral("2025-12"));
    EXPECT_EQ(model.month(), QStringLiteral("2025-12"));
    EXPECT_EQ(model.series().last().m, QStringLiteral("2025-12"));
    EXPECT_GE(changed.count(), 1);

    // A positive amount with the default Office category still lands on the revenue card.
    plant([](AppData &data) { data.txns = {txn(QStringLiteral("a"), QStringLiteral("2025-12-03"), 250)}; });
    EXPECT_EQ(model.kpis()[1].value, QStringLiteral("$250"));

    // The spy is cleared first, so the count below covers only the import change.
    changed.clear();
    plant([](AppData &data) {
        ImportRecord r;
        r.id = QStringLiteral("r-1");
        r.name = QStringLiteral("receipt.pdf");
        data.imports = {r};
    });
    EXPECT_EQ(changed.count(), 0) << "the import queue moves no figure";

    plant([](AppData &data) { data.settings.company = QStringLiteral("Acme"); });
    EXPECT_EQ(model.subtitle(), QStringLiteral("Here's how Acme is doing this month."));

    model.viewAllRenewals();
    EXPECT_EQ(store->section(), Section::subscriptions);
    // Navigation also stores the section under lastSectionKey in QSettings.
    EXPECT_EQ(QSettings().value(DataStore::lastSectionKey).toString(), QStringLiteral("subscriptions"));
    model.openInsights();
    EXPECT_EQ(store->section(), Section::insights);
    EXPECT_EQ(QSettings().value(DataStore::lastSectionKey).toString(), QStringLiteral("insights"));
}
