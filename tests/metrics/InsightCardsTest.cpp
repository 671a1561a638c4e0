/*
 * Checks the four insight cards that Insight::generate builds from a Metrics value: the largest
 * category, the month-over-month spend change, a tax set-aside, and either subscriptions or the
 * first over-budget category. The helpers fill only the Metrics fields a given card reads, and
 * expectCard compares the tag and the four texts of one card. The tests cover an empty ledger,
 * number formatting and rounding at the edges, fresh ids on every call, and how
 * sectionForInsightAction routes action labels by the words they contain.
 */
#include "kestova/metrics/Metrics.h"
#include "kestova/model/AppData.h"
#include "kestova/model/Insight.h"
#include "kestova/store/Section.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestova;

namespace {

using Tag = Insight::Tag;

// Sets only the two spend totals that the month-over-month card (index 1) reads.
Metrics spend(double previous, double current)
{
    Metrics m;
    m.prev.spend = previous;
    m.cur.spend = current;
    return m;
}

// The set-aside card reads profit as current revenue minus current spend. For example, profit(10,
// 0) gives a net of 10, and its quarter, 2.5, is shown as $3. Previous spend is set equal to
// current spend, so the spend card reads as an unchanged month.
Metrics profit(double revenue, double spent)
{
    Metrics m;
    m.cur.rev = revenue;
    m.cur.spend = spent;
    m.prev.spend = spent;
    return m;
}

// The fixed subscription figures make the fallback card predictable: 12.5 a month is shown as
// $13/mo, and 12.5 × 12 = 150 a year.
Metrics budgets(QList<BudgetRow> rows)
{
    Metrics m;
    m.budgetRows = std::move(rows);
    m.subsCount = 2;
    m.subsMonthly = 12.5;
    return m;
}

struct Card {
    Tag tag;
    QString title, body, impact, action;
};

void expectCard(const Insight &got, const Card &want)
{
    EXPECT_EQ(got.tag, want.tag);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.body, want.body);
    EXPECT_EQ(got.impact, want.impact);
    EXPECT_EQ(got.action, want.action);
}

// A falling spend's impact uses the Unicode minus sign, while negative money in the set-aside card
// keeps the ASCII "$-125" form.
const QString minusSign = QStringLiteral("\u2212");

} // namespace

TEST(InsightCards, EmptyLedgerGivesFourDefaultCards)
{
    const QList<Insight> cards =
        Insight::generate(Metrics(AppData{}, QStringLiteral("2025-03"), QDateTime::currentDateTimeUtc()));
    // Even an empty ledger yields all four cards, filled with zeros. A change from $0 to $0 takes
    // the "fell" wording.
    ASSERT_EQ(cards.size(), 4);
    expectCard(cards[0], {Tag::Watch, "spend is your largest cost",
                          "$0 this month \u2014 0% of total spend. Worth a quick review.", "0% of spend",
                          "See breakdown"});
    expectCard(cards[1], {Tag::Opportunity, "Spend fell 0% vs last month", "Total spend went from $0 to $0.",
                          minusSign + "$0 MoM", "View trend"});
    expectCard(cards[2], {Tag::HeadsUp, "Set aside $0 for estimated taxes",
                          "Based on $0 net profit this month. Reserving now keeps your runway honest.",
                          "$0 est.", "Open taxes"});
    expectCard(cards[3],
               {Tag::Opportunity, "0 subscriptions cost $0/mo",
                "That's $0 a year. Trimming overlap could free up cash.", "$0 / yr", "Review tools"});
}

TEST(InsightCards, TextsForTheEdgesOfEachCard)
{
    // Revenue is five times the spend, so profit is 6,172,835 − 1,234,567 = 4,938,268, and a
    // quarter of it, 1,234,567, is the set-aside.
    Metrics large;
    large.cats = {CategorySlice{"Contractors", 1234567, 83}, CategorySlice{"Office", 5, 1}};
    large.prev.spend = 1234567;
    large.cur.spend = 1234567;
    large.cur.rev = 1234567 * 5;

    // Each case picks one card by index from the generated list and pins its full text. The name
    // given to SCOPED_TRACE identifies a failing row.
    const struct {
        const char *name;
        Metrics metrics;
        int index;
        Card card;
    } cases[] = {
        {"largest category, thousands grouped",
         large,
         0,
         {Tag::Watch, "Contractors is your largest cost",
          "$1,234,567 this month \u2014 83% of total spend. Worth a quick review.", "83% of spend",
          "See breakdown"}},
        {"equal spend counts as fallen",
         large,
         1,
         {Tag::Opportunity, "Spend fell 0% vs last month", "Total spend went from $1,234,567 to $1,234,567.",
          minusSign + "$0 MoM", "View trend"}},
        {"set-aside of a large profit",
         large,
         2,
         {Tag::HeadsUp, "Set aside $1,234,567 for estimated taxes",
          "Based on $4,938,268 net profit this month. Reserving now keeps your runway honest.",
          "$1,234,567 est.", "Open taxes"}},
        {"no previous spend: rose by 0 %",
         spend(0, 50),
         1,
         {Tag::Watch, "Spend rose 0% vs last month", "Total spend went from $0 to $50.", "+$50 MoM",
          "View trend"}},
        {"fell by 25 %",
         spend(200, 150),
         1,
         {Tag::Opportunity, "Spend fell 25% vs last month", "Total spend went from $200 to $150.",
          minusSign + "$50 MoM", "View trend"}},
        {"0.5 % rounds up",
         spend(200, 201),
         1,
         {Tag::Watch, "Spend rose 1% vs last month", "Total spend went from $200 to $201.", "+$1 MoM",
          "View trend"}},
        {"a set-aside of 2.5 rounds away from zero",
         profit(10, 0),
         2,
         {Tag::HeadsUp, "Set aside $3 for estimated taxes",
          "Based on $10 net profit this month. Reserving now keeps your runway honest.", "$3 est.",
          "Open taxes"}},
        {"a loss gives a negative set-aside",
         profit(0, 500),
         2,
         {Tag::HeadsUp, "Set aside $-125 for estimated taxes",
          "Based on $-500 net profit this month. Reserving now keeps your runway honest.", "$-125 est.",
          "Open taxes"}},
        {"a set-aside that rounds to zero from below reads $0",
         profit(0, 1),
         2,
         {Tag::HeadsUp, "Set aside $0 for estimated taxes",
          "Based on $-1 net profit this month. Reserving now keeps your runway honest.", "$0 est.",
          "Open taxes"}},
        {"a budget at exactly 100 % leaves the subscriptions card",
         budgets({{"Travel", 500, 500, 100}}),
         3,
         {Tag::Opportunity, "2 subscriptions cost $13/mo",
          "That's $150 a year. Trimming overlap could free up cash.", "$150 / yr", "Review tools"}},
        {"the first budget over its limit, in ledger order",
         budgets({{"Office", 100, 50, 50}, {"Travel", 500, 505, 101}, {"Hosting", 10, 40, 400}}),
         3,
         {Tag::Watch, "Travel is over budget", "You've spent $505 of a $500 budget (101%).", "101% used",
          "Adjust budget"}},
    };
    // The "no previous spend" row shows that a change from 0 reports 0%, while the impact still
    // shows +$50. A loss of 1 gives a set-aside of −0.25, which must read $0 rather than $-0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectCard(Insight::generate(c.metrics)[c.index], c.card);
    }
}

// Two calls on the same Metrics must give eight distinct 36-character ids. Because the cards are
// otherwise identical, the inequality at the end shows that the id takes part in equality.
TEST(InsightCards, EveryCardGetsAFreshId)
{
    const Metrics m;
    const QList<Insight> first = Insight::generate(m);
    const QList<Insight> second = Insight::generate(m);
    QSet<QString> ids;
    for (const QList<Insight> &cards : {first, second}) {
        for (const Insight &card : cards) {
            EXPECT_EQ(card.id.size(), 36);
            ids.insert(card.id);
        }
    }
    EXPECT_EQ(ids.size(), 8);
    EXPECT_NE(first[0], second[0]) << "cards differ by id alone";
}

// Matching ignores case and looks at the words in the label. "budget the tools" routing to
// budgets, and "tax tools" to taxes, shows that both words are checked before "tools". A label
// with no known word, including the empty one, falls back to transactions.
TEST(InsightCards, ActionsRouteByTheirWords)
{
    const struct {
        const char *action;
        Section section;
    } cases[] = {
        {"See breakdown", Section::overview},
        {"View trend", Section::overview},
        {"Open taxes", Section::taxes},
        {"Adjust budget", Section::budgets},
        {"Review tools", Section::subscriptions},
        {"Cancel a subscription", Section::subscriptions},
        {"TREND", Section::overview},
        {"budget the tools", Section::budgets},
        {"tax tools", Section::taxes},
        {"", Section::transactions},
        {"Look closer", Section::transactions},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sectionForInsightAction(QString::fromUtf8(c.action)), c.section) << c.action;
}
