/*
 * Turns the ledger and the invoices into the report's figures for one period, and supplies the
 * period's texts: segment titles, the quarter's month keys and the PDF file name. compute walks
 * the transactions once. Each transaction goes into one month of the six-month cash flow, whatever
 * the period. When its date begins with a period key, it also goes into revenue, expenses,
 * category and deductible totals. A second walk over the invoices counts issued, collected and
 * outstanding. Period keys are date prefixes: "yyyy-MM" for the month, the quarter's three month
 * keys, or "yyyy" for the year.
 */
#include "kestova/metrics/ReportFigures.h"

#include "kestova/model/AppData.h"
#include "kestova/model/LedgerDate.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace kestova {

QString rawValue(ReportPeriod period)
{
    switch (period) {
    case ReportPeriod::month:
        return QStringLiteral("This Month");
    case ReportPeriod::quarter:
        return QStringLiteral("This Quarter");
    case ReportPeriod::ytd:
        return QStringLiteral("Year to Date");
    }
    // Reached only for a value outside the three enumerators; it gives an empty text.
    return {};
}

template <> std::optional<ReportPeriod> fromRawValue<ReportPeriod>(QStringView text)
{
    // An exact, case-sensitive match against each case's text; any other text gives nullopt.
    for (ReportPeriod period : allCases<ReportPeriod>()) {
        if (rawValue(period) == text)
            return period;
    }
    return std::nullopt;
}

template <> QList<ReportPeriod> allCases<ReportPeriod>()
{
    return {ReportPeriod::month, ReportPeriod::quarter, ReportPeriod::ytd};
}

QString monthSegmentTitle(const QString &todayKey)
{
    const QStringList parts = todayKey.left(7).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        bool yearOk = false;
        bool monthOk = false;
        const int year = parts[0].toInt(&yearOk);
        const int month = parts[1].toInt(&monthOk);
        // The month must be 1 to 12 to index the name table; a key that does not parse falls back
        // to the plain period text.
        if (yearOk && monthOk && month >= 1 && month <= 12)
            return monthNameTable[size_t(month - 1)] + QLatin1Char(' ') + QString::number(year);
    }
    return QStringLiteral("This Month");
}

QString segmentTitle(ReportPeriod period, const QString &todayKey)
{
    return period == ReportPeriod::month ? monthSegmentTitle(todayKey) : rawValue(period);
}

QStringList quarterMonthKeys(const QString &todayKey)
{
    bool ok = false;
    // Characters 5 and 6 of "yyyy-MM-dd" are the month; an unreadable month counts as January, so
    // the first quarter.
    int month = todayKey.mid(5, 2).toInt(&ok);
    if (!ok)
        month = 1;
    // Worked: month 5 gives (4 / 3) * 3 + 1 = 4, so the keys are "yyyy-04", "yyyy-05" and
    // "yyyy-06"; month 12 gives 10.
    const int first = ((month - 1) / 3) * 3 + 1;
    const QString year = todayKey.left(4);
    QStringList keys;
    for (int m = first; m < first + 3; ++m)
        keys.append(year + QStringLiteral("-%1").arg(m, 2, 10, QLatin1Char('0')));
    return keys;
}

QString reportFileName(ReportPeriod period, const QString &todayKey)
{
    // The replace works on the returned copy, so "Year to Date" becomes "Report-Year-to-Date-"
    // followed by the day key and ".pdf".
    return QStringLiteral("Report-") + rawValue(period).replace(QLatin1Char(' '), QLatin1Char('-')) +
           QLatin1Char('-') + todayKey + QStringLiteral(".pdf");
}

double ReportFigures::setAside() const
{
    // Worked: a profit of 1002 gives 250.5, which rounds to 251; a loss is clamped to 0 before
    // rounding.
    return std::round(std::max(0.0, netProfit() * 0.25));
}

int ReportFigures::sharePercent(double amount, double base)
{
    // amount × 100 first: 29 / 100 × 100 is 28.999… in doubles and would read 28 %.
    const double share = amount * 100.0 / base;
    // A zero base gives infinity or NaN, which reads as 0; otherwise the share is truncated, never
    // rounded up.
    return std::isfinite(share) ? int(std::trunc(share)) : 0;
}

namespace {

bool startsWithAny(QStringView text, const QStringList &keys)
{
    // A plain prefix test; an empty key list matches nothing.
    return std::any_of(keys.begin(), keys.end(), [&](const QString &key) { return text.startsWith(key); });
}

} // namespace

ReportFigures ReportFigures::compute(const AppData &data, ReportPeriod period, QDate today)
{
    ReportFigures figures;
    figures.period = period;
    figures.today = dayKey(today);
    const QString thisMonth = figures.today.left(7);

    QStringList periodKeys;
    switch (period) {
    case ReportPeriod::month:
        periodKeys = {thisMonth};
        break;
    case ReportPeriod::quarter:
        periodKeys = quarterMonthKeys(figures.today);
        break;
    case ReportPeriod::ytd:
        // The year key is a bare "yyyy" prefix, so every date of that year counts, including dates
        // after today.
        periodKeys = {figures.today.left(4)};
        break;
    }

    // The months are taken from noon UTC of today. Rows are appended in key order, zero-filled, so
    // a row's index matches its key's index.
    const QStringList flowKeys =
        lastSixMonthKeys(thisMonth, QDateTime(today, QTime(12, 0), QTimeZone::utc()));
    for (const QString &key : flowKeys)
        figures.cashFlowRows.append({monthAbbreviation(key), 0, 0});

    // Categories in the order first met, so equal totals keep a stable order.
    QHash<QString, qsizetype> categoryIndex;
    QList<CatTotal> categories;

    for (const Transaction &txn : data.txns) {
        const QStringView date(txn.date);
        const double amount = txn.amount;
        // A transaction goes into the first month whose key its date begins with. A zero amount
        // changes no row but still ends the search.
        for (qsizetype i = 0; i < flowKeys.size(); ++i) {
            if (date.startsWith(flowKeys[i])) {
                if (amount > 0)
                    figures.cashFlowRows[i].rev += amount;
                else if (amount < 0)
                    figures.cashFlowRows[i].exp += -amount;
                break;
            }
        }
        // The period test comes after the cash flow, so transactions outside the period still
        // appear in the chart.
        if (!startsWithAny(date, periodKeys))
            continue;
        if (amount > 0) {
            figures.revenue += amount;
        } else if (amount < 0) {
            figures.expenses += -amount;
            // Categories are keyed by their exact stored name, with no case folding.
            const auto found = categoryIndex.constFind(txn.category);
            if (found == categoryIndex.cend()) {
                categoryIndex.insert(txn.category, categories.size());
                categories.append({txn.category, -amount});
            } else {
                categories[*found].amount += -amount;
            }
            // Only expenses can be deductible here; a deductible positive amount is not counted.
            if (txn.deductible) {
                figures.deductibleTotal += -amount;
                ++figures.deductibleCount;
            }
        }
    }
    std::stable_sort(categories.begin(), categories.end(),
                     [](const CatTotal &a, const CatTotal &b) { return a.amount > b.amount; });
    // Categories beyond the eighth are dropped from the list but stay in the expenses, so the
    // shares shown can sum below 100 %.
    if (categories.size() > maxCategories)
        categories.resize(maxCategories);
    figures.categoryTotals = std::move(categories);

    for (const Invoice &invoice : data.invoices) {
        // A receipt's invoice documents a purchase, which its expense already
        // counts: it was neither issued to a client nor collected from one.
        if (invoice.documentsPurchase() || !startsWithAny(invoice.issueDate, periodKeys))
            continue;
        ++figures.issued;
        // Drafts and any other status count as issued but fall into neither total.
        if (invoice.status == Invoice::Status::Paid)
            figures.collectedTotal += invoice.total();
        else if (invoice.status == Invoice::Status::Sent || invoice.status == Invoice::Status::Overdue)
            figures.outstandingTotal += invoice.total();
    }
    return figures;
}

} // namespace kestova
