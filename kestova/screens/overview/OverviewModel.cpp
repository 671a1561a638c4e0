/*
 * Turns the store's metrics for the selected month into display strings and lists for the
 * dashboard. The constructor hooks refresh() to figure changes through watchFigures and runs it
 * once. Each refresh rebuilds every cached field from DataStore::metrics() and insights(), then
 * emits changed(). kpisFor picks the arrow, colour and trend line of each card by whether a rise
 * is good news. The header strings are not cached; they are read afresh on each call.
 */
#include "kestova/screens/overview/OverviewModel.h"

#include "kestova/components/Sparkline.h"
#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/screens/overview/FiguresWatch.h"
#include "kestova/services/Clock.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"

#include <cmath>

namespace kestova {

namespace {

const QString upArrow = QStringLiteral("\u2191");
const QString downArrow = QStringLiteral("\u2193");
const QString minusSign = QStringLiteral("\u2212");

QColor green()
{
    return colorFromHex(QStringLiteral("#1f6f5c"));
}

QColor rust()
{
    return colorFromHex(QStringLiteral("#b27049"));
}

// The badge text: the magnitude with "%", or the bare dash of a change too
// large to write.
QString badge(double change)
{
    const QString text = formatPercent(change);
    return text == QStringLiteral("\u2014") ? text : text + QLatin1Char('%');
}

// A rise is good news (net, cash): green and rising, or rust and falling.
void goodWhenRising(KPISpec &spec, double change)
{
    // Zero counts as rising, so an unchanged figure still gets the green rising arrow and trend
    // line.
    const bool up = change >= 0;
    spec.delta = badge(change);
    spec.arrow = up ? upArrow : downArrow;
    spec.positive = up;
    spec.spark = up ? sampleSparkUp() : sampleSparkDown();
    spec.sparkColor = up ? green() : rust();
}

} // namespace

OverviewModel::OverviewModel(DataStore &store, Clock &clock, const QTimeZone &timeZone, QObject *parent)
    : QObject(parent), m_store(store), m_clock(clock), m_timeZone(timeZone)
{
    // The settings among the parts watched carry the header's names.
    watchFigures(store, timeZone, this, [this] { refresh(); });
    // Fills every field before any view reads them.
    refresh();
}

QString OverviewModel::greetingForHour(int hour)
{
    // Hours 0 to 11 give morning, 12 to 17 afternoon and 18 onwards evening, so 12 is already
    // afternoon.
    if (hour < 12)
        return QStringLiteral("Good morning");
    if (hour < 18)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

QString OverviewModel::firstName(const QString &name)
{
    // Only spaces split words and empty runs are skipped, so "  Ada  Lovelace" gives "Ada" and an
    // all-space name gives "there".
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QStringLiteral("there") : words.first();
}

double OverviewModel::percentChange(double current, double reference)
{
    // Avoids dividing by zero; the badge then shows 0.
    if (reference == 0)
        return 0;
    // Scaling by 1000, rounding and dividing by 10 keeps one decimal: 120 against 100 gives 200,
    // then 20.0. Dividing by the absolute reference keeps the sign meaning better or worse, so −50
    // against −100 gives 50.0.
    return std::round((current - reference) / std::fabs(reference) * 1000) / 10;
}

QList<KPISpec> OverviewModel::kpisFor(const Metrics &m)
{
    const double net = m.cur.rev - m.cur.spend;
    const double lastNet = m.prev.rev - m.prev.spend;
    // The month's net is taken as the month's change in cash: 10,000 cash with a net of 2,000
    // started at 8,000, a change of 25.0.
    const double startCash = m.cash - net;

    KPISpec profit;
    profit.label = QStringLiteral("Net profit");
    profit.value = wholeDollars(net);
    // The sign follows the comparison and the amount is the gap's magnitude: a net of 3,000
    // against 3,500 gives the minus sign and wholeDollars(500).
    profit.sub = (net >= lastNet ? QStringLiteral("+") : minusSign) + wholeDollars(std::fabs(net - lastNet)) +
                 QStringLiteral(" vs last month");
    goodWhenRising(profit, percentChange(net, lastNet));

    KPISpec revenue;
    revenue.label = QStringLiteral("Revenue");
    revenue.value = wholeDollars(m.cur.rev);
    revenue.sub = QStringLiteral("this month");
    const double revenueChange = percentChange(m.cur.rev, m.prev.rev);
    revenue.delta = badge(revenueChange);
    revenue.arrow = revenueChange >= 0 ? upArrow : downArrow;
    revenue.positive = revenueChange >= 0;
    // Only the badge follows revenue; its trend line stays the rising one.
    revenue.spark = sampleSparkUp();
    revenue.sparkColor = green();

    KPISpec spend;
    spend.label = QStringLiteral("Total spend");
    spend.value = wholeDollars(m.cur.spend);
    spend.sub = QString::number(m.cats.size()) + QStringLiteral(" categories");
    const double spendChange = percentChange(m.cur.spend, m.prev.spend);
    // Spending more is bad news.
    const bool spendRose = spendChange > 0;
    spend.delta = badge(spendChange);
    spend.arrow = spendRose ? upArrow : downArrow;
    spend.positive = !spendRose;
    spend.spark = spendRose ? sampleSparkUp() : sampleSparkDown();
    spend.sparkColor = spendRose ? rust() : green();

    KPISpec cash;
    cash.label = QStringLiteral("Cash on hand");
    cash.value = wholeDollars(m.cash);
    cash.sub = QString::asprintf("%.1f months runway", m.runway);
    const double cashChange = percentChange(m.cash, startCash);
    // Zero covers both no net movement and a starting cash of zero, since percentChange returns 0
    // for a zero reference; either shows Stable, marked neither good nor bad.
    if (cashChange == 0) {
        cash.delta = QStringLiteral("Stable");
        cash.arrow = QStringLiteral("\u00b7");
        cash.positive = std::nullopt;
        cash.spark = sampleSparkUp();
        cash.sparkColor = green();
    } else {
        goodWhenRising(cash, cashChange);
    }

    return {profit, revenue, spend, cash};
}

QString OverviewModel::greeting() const
{
    // The instant is converted into the configured zone before the hour is taken, so the greeting
    // follows that zone.
    return greetingForHour(m_clock.now().toTimeZone(m_timeZone).time().hour());
}

QString OverviewModel::title() const
{
    return greeting() + QStringLiteral(", ") + firstName(m_store.data().settings.name);
}

QString OverviewModel::subtitle() const
{
    return QStringLiteral("Here's how ") + m_store.data().settings.company +
           QStringLiteral(" is doing this month.");
}

void OverviewModel::viewAllRenewals()
{
    m_store.navigate(Section::subscriptions);
}

void OverviewModel::openInsights()
{
    m_store.navigate(Section::insights);
}

void OverviewModel::refresh()
{
    const Metrics &m = m_store.metrics();
    m_month = m_store.selectedMonth();
    m_kpis = kpisFor(m);
    m_series = m.series;
    m_cats = m.cats;
    m_totalSpend = m.totalSpend;

    m_categoryRows.clear();
    // first() needs a count no larger than the list, so the limit is clamped; 10 slices give 6
    // rows, 3 slices give 3.
    for (const CategorySlice &slice : m.cats.first(std::min<qsizetype>(categoryRowLimit, m.cats.size())))
        m_categoryRows.append(
            {slice.name, QString::number(slice.pct) + QLatin1Char('%'), wholeDollars(slice.value)});

    double sixMonths = 0;
    for (const MonthPoint &point : m.series)
        sixMonths += point.rev;
    m_revenueTotal = wholeDollars(sixMonths) + QStringLiteral(" \u00b7 6 mo");

    m_renewals.clear();
    // Read once so every renewal row counts its days from the same instant.
    const QDateTime now = m_clock.now();
    for (const Subscription &sub :
         m.dueSorted.first(std::min<qsizetype>(renewalRowLimit, m.dueSorted.size()))) {
        const QString amount = twoDecimalFormatter().string(sub.amount);
        m_renewals.append({sub.id, sub.name,
                           QLatin1Char('$') + (amount.isEmpty() ? QStringLiteral("0.00") : amount),
                           sub.initial, sub.color, int(sub.daysUntilDue(m_timeZone, now))});
    }

    const QList<Insight> &insights = m_store.insights();
    // The title counts all insights while only the first two become rows: four insights give
    // "Insights (4)" over two rows.
    m_insightsTitle = QStringLiteral("Insights (") + QString::number(insights.size()) + QLatin1Char(')');
    m_insightRows = insights.first(std::min<qsizetype>(insightRowLimit, insights.size()));

    emit changed();
}

} // namespace kestova
