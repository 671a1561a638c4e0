// The rule-based insight cards made from a month's figures.
#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/Ids.h"
#include "kestova/model/Insight.h"

#include <cmath>
#include <limits>

namespace kestova {

namespace {

// "$" and the whole amount, halves away from zero, whatever the workspace
// currency. An amount that rounds to zero from below reads "$0", not "$-0".
QString money(double amount)
{
    // std::round sends halves away from zero, so 2.5 becomes 3, and -0.4 becomes -0 before it is
    // reset.
    double whole = std::round(amount);
    if (whole == 0)
        whole = 0; // drops the sign of −0
    // Falls back to "0" when the formatter returns an empty string.
    const QString digits = wholeNumberFormatter().string(whole);
    return QLatin1Char('$') + (digits.isEmpty() ? QStringLiteral("0") : digits);
}

QString countText(qint64 value)
{
    return QString::number(value);
}

qint64 magnitude(qint64 value)
{
    // The smallest qint64 has no positive counterpart, so it maps to the largest value instead of
    // overflowing.
    if (value == std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::max();
    return value < 0 ? -value : value;
}

Insight card(Insight::Tag tag, QString title, QString body, QString impact, QString action)
{
    return Insight{Ids::uuid(), tag, std::move(title), std::move(body), std::move(impact), std::move(action)};
}

Insight largestCost(const Metrics &m)
{
    // The first slice is titled the largest, so this relies on the order of m.cats. With no
    // categories, the card names "spend" with $0 and 0%.
    const CategorySlice top =
        m.cats.isEmpty() ? CategorySlice{QStringLiteral("spend"), 0, 0} : m.cats.first();
    return card(Insight::Tag::Watch, top.name + QStringLiteral(" is your largest cost"),
                money(top.value) + QStringLiteral(" this month \u2014 ") + countText(top.pct) +
                    QStringLiteral("% of total spend. Worth a quick review."),
                countText(top.pct) + QStringLiteral("% of spend"), QStringLiteral("See breakdown"));
}

Insight spendTrend(const Metrics &m)
{
    const double diff = m.cur.spend - m.prev.spend;
    // A previous spend of zero gives 0% instead of dividing by zero. Example: 200 then 250 hands
    // roundedPercent the fraction 50/200 = 0.25.
    const qint64 pct = m.prev.spend == 0 ? 0 : roundedPercent(diff / m.prev.spend);
    // Equal spending counts as fallen.
    const bool rose = diff > 0;
    // The impact line uses U+2212 for a fall and the absolute difference. Equal spending therefore
    // reads "−$0 MoM" on a "fell 0%" card.
    return card(rose ? Insight::Tag::Watch : Insight::Tag::Opportunity,
                QStringLiteral("Spend ") + (rose ? QStringLiteral("rose") : QStringLiteral("fell")) +
                    QLatin1Char(' ') + countText(magnitude(pct)) + QStringLiteral("% vs last month"),
                QStringLiteral("Total spend went from ") + money(m.prev.spend) + QStringLiteral(" to ") +
                    money(m.cur.spend) + QLatin1Char('.'),
                (rose ? QStringLiteral("+") : QStringLiteral("\u2212")) + money(std::fabs(diff)) +
                    QStringLiteral(" MoM"),
                QStringLiteral("View trend"));
}

Insight taxSetAside(const Metrics &m)
{
    // No floor at zero: a loss gives a negative set-aside.
    const double profit = m.cur.rev - m.cur.spend;
    // Example: revenue 5000 and spend 3000 give a profit of 2000 and a set-aside of $500.
    const double setAside = profit * 0.25;
    return card(Insight::Tag::HeadsUp,
                QStringLiteral("Set aside ") + money(setAside) + QStringLiteral(" for estimated taxes"),
                QStringLiteral("Based on ") + money(profit) +
                    QStringLiteral(" net profit this month. Reserving now keeps your runway honest."),
                money(setAside) + QStringLiteral(" est."), QStringLiteral("Open taxes"));
}

Insight budgetOrSubscriptions(const Metrics &m)
{
    for (const BudgetRow &row : m.budgetRows) {
        // The first row in budgetRows order above 100% wins. A row at exactly 100% does not count
        // as over budget.
        if (row.pct > 100) {
            return card(Insight::Tag::Watch, row.category + QStringLiteral(" is over budget"),
                        QStringLiteral("You've spent ") + money(row.spent) + QStringLiteral(" of a ") +
                            money(row.limit) + QStringLiteral(" budget (") + countText(row.pct) +
                            QStringLiteral("%)."),
                        countText(row.pct) + QStringLiteral("% used"), QStringLiteral("Adjust budget"));
        }
    }
    // The yearly figure is rounded once from monthly × 12, so it can differ from twelve times the
    // shown monthly figure. Example: 10.4/mo shows "$10", but the year shows "$125".
    const QString yearly = money(m.subsMonthly * 12);
    return card(Insight::Tag::Opportunity,
                countText(m.subsCount) + QStringLiteral(" subscriptions cost ") + money(m.subsMonthly) +
                    QStringLiteral("/mo"),
                QStringLiteral("That's ") + yearly +
                    QStringLiteral(" a year. Trimming overlap could free up cash."),
                yearly + QStringLiteral(" / yr"), QStringLiteral("Review tools"));
}

} // namespace

QList<Insight> Insight::generate(const Metrics &from)
{
    // Always exactly four cards, in this fixed order.
    return {largestCost(from), spendTrend(from), taxSetAside(from), budgetOrSubscriptions(from)};
}

} // namespace kestova
