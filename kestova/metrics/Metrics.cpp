#include "kestova/metrics/Metrics.h"

#include "kestova/metrics/MonthColumn.h"
#include "kestova/model/AppData.h"
#include "kestova/model/LedgerDate.h"

#include <QHash>
#include <QStringList>
#include <QVarLengthArray>
#include <QtNumeric>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace kestova {

namespace {

// The window has six months; a key near the end of the calendar may give
// fewer, never more.
constexpr qsizetype windowSize = 6;

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// g × (1 − commission/100), written so that the same gross always gives the
// same net wherever it is computed.
double commissionFactor(const Product &product)
{
    return product.commissionPct / -100.0 + 1.0;
}

// A month key's seven characters as two numbers: equal texts give equal
// numbers, so the pass over a large ledger matches each transaction's month
// with a few integer comparisons. Other lengths have none.
struct PackedKey {
    quint64 head = 0; // characters 0-3
    quint64 tail = 0; // characters 4-6
    bool operator==(const PackedKey &) const = default;
};
constexpr qsizetype packedLength = 7;

std::optional<PackedKey> packed(QStringView text)
{
    if (text.size() != packedLength)
        return std::nullopt;
    PackedKey key;
    std::memcpy(&key.head, text.utf16(), 4 * sizeof(char16_t));
    std::memcpy(&key.tail, text.utf16() + 4, 3 * sizeof(char16_t));
    return key;
}

class Window {
public:
    Window(const QString &month, const QDateTime &now) : m_keys(lastSixMonthKeys(month, now))
    {
        m_keys.resize(std::min(m_keys.size(), windowSize));
        for (const QString &key : std::as_const(m_keys)) {
            const std::optional<PackedKey> p = packed(key);
            if (!p) {
                m_packed.clear();
                break;
            }
            m_packed.append(*p);
        }
    }

    qsizetype size() const { return m_keys.size(); }
    const QString &key(qsizetype i) const { return m_keys[i]; }

    // The month's place in the window, or -1.
    qsizetype indexOf(QStringView month) const
    {
        if (m_packed.size() == m_keys.size()) {
            const std::optional<PackedKey> p = packed(month);
            if (!p)
                return -1;
            for (qsizetype i = 0; i < m_packed.size(); ++i) {
                if (m_packed[i] == *p)
                    return i;
            }
            return -1;
        }
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == month)
                return i;
        }
        return -1;
    }

private:
    QStringList m_keys;
    QVarLengthArray<PackedKey, windowSize> m_packed; // all the keys, or empty
};

// A record's month key: the first seven characters of its day key.
QStringView monthOf(const QString &dayKey)
{
    return QStringView(dayKey).left(7);
}

} // namespace

qint64 roundedPercent(double ratio)
{
    // 2^63 is exact as a double; INT64_MAX is not.
    constexpr double limit = 9223372036854775808.0;
    const double rounded = std::round(ratio * 100.0);
    if (std::isnan(rounded))
        return 0;
    if (rounded >= limit)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

Metrics::Metrics(const AppData &data, const QString &month, const QDateTime &now, const QTimeZone &timeZone,
                 const MonthColumn *months)
{
    const Window window(month, now);
    const qsizetype n = window.size();
    const qsizetype monthIndex = window.indexOf(month);

    // Product sales per window month.
    std::array<double, windowSize> gross{};
    std::array<double, windowSize> net{};
    std::array<qint64, windowSize> units{};
    for (const Product &product : data.products) {
        const double factor = commissionFactor(product);
        for (const Product::Point &point : product.series) {
            const qsizetype i = window.indexOf(point.ym);
            if (i < 0)
                continue;
            gross[i] += point.gross;
            net[i] += point.gross * factor;
            units[i] = saturatingAdd(units[i], point.units);
        }
    }
    for (qsizetype i = 0; i < n; ++i)
        prodNetTotal += net[i];

    // The one pass over the transactions. Categories keep the order of their
    // first expense, so slices of equal spend come out the same every time.
    std::array<double, windowSize> ledgerRev{};
    std::array<double, windowSize> spend{};
    QHash<QString, qsizetype> categoryIndex;
    double ledgerSum = 0;
    const std::optional<PackedKey> packedMonth = packed(month);
    // With the column, a transaction's month is a number: its place in the
    // window and whether it is the selected month are looked up by it.
    const bool numbered = months && months->isBuilt() && months->size() == data.txns.size();
    std::vector<qsizetype> placeOfId;
    qint32 selectedId = -1;
    if (numbered) {
        placeOfId.assign(size_t(months->idCount()), -1);
        for (qsizetype i = 0; i < n; ++i) {
            const qint32 id = months->idOf(window.key(i));
            if (id >= 0 && placeOfId[size_t(id)] < 0)
                placeOfId[size_t(id)] = i;
        }
        selectedId = months->idOf(month);
    }
    const auto placeOf = [&](qsizetype k, const Transaction &txn) {
        return numbered ? placeOfId[size_t(months->at(k))] : window.indexOf(monthOf(txn.date));
    };
    const auto isSelectedMonth = [&](qsizetype k, const Transaction &txn) {
        if (numbered)
            return selectedId >= 0 && months->at(k) == selectedId;
        if (packedMonth)
            return packed(monthOf(txn.date)) == packedMonth;
        return monthOf(txn.date) == month;
    };
    // The pass waits on memory more than it computes: each transaction is a
    // record of over a kilobyte, its date a text elsewhere in the heap.
    // Asked for a few dozen transactions ahead, both arrive while the loop
    // works on the ones before.
    constexpr qsizetype recordsAhead = 64;
    constexpr qsizetype datesAhead = 32;
    const qsizetype count = data.txns.size();
    for (qsizetype k = 0; k < count; ++k) {
        if (k + recordsAhead < count) {
            const Transaction &later = data.txns[k + recordsAhead];
            __builtin_prefetch(&later.date);
            __builtin_prefetch(&later.amount);
        }
        if (!numbered && k + datesAhead < count)
            __builtin_prefetch(data.txns[k + datesAhead].date.constData());
        const Transaction &txn = data.txns[k];
        const double amount = txn.amount;
        if (amount != 0) {
            const qsizetype i = placeOf(k, txn);
            if (i >= 0) {
                if (amount > 0)
                    ledgerRev[i] += amount;
                else
                    spend[i] -= amount;
            }
        }
        if (amount < 0) {
            if (isSelectedMonth(k, txn)) {
                const auto it = categoryIndex.constFind(txn.category);
                if (it != categoryIndex.cend()) {
                    cats[*it].value -= amount;
                } else {
                    categoryIndex.insert(txn.category, cats.size());
                    cats.append(CategorySlice{txn.category, -amount, 0});
                }
            }
            if (txn.deductible)
                deductibleYTD -= amount;
        }
        ledgerSum += amount;
    }

    series.reserve(n);
    prodSeries.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QString &key = window.key(i);
        const QString label = monthAbbreviation(key);
        series.append(MonthPoint{key, label, ledgerRev[i] + net[i], spend[i], net[i], ledgerRev[i]});
        prodSeries.append(ProdSeriesPoint{key, label, net[i], gross[i], units[i]});
    }
    if (n >= 1)
        cur = series[n - 1];
    if (n >= 2)
        prev = series[n - 2];

    const qsizetype recent = std::min<qsizetype>(3, n);
    for (qsizetype i = 0; i < n; ++i) {
        const double profit = series[i].rev - series[i].spend;
        ytdProfit += profit;
        if (i >= n - recent) {
            qProfit += profit;
            avgSpend += series[i].spend;
        }
    }
    if (recent > 0)
        avgSpend /= static_cast<double>(recent);

    for (const CategorySlice &slice : std::as_const(cats))
        totalSpend += slice.value;
    const double shareBase = std::max(totalSpend, 1.0);
    for (CategorySlice &slice : cats)
        slice.pct = roundedPercent(slice.value / shareBase);

    // Budgets read the category spend before the slices are sorted, while
    // categoryIndex still points at them.
    budgetRows.reserve(data.budgets.size());
    for (const Budget &budget : data.budgets) {
        const auto it = categoryIndex.constFind(budget.category);
        const double spent = it == categoryIndex.cend() ? 0 : cats[*it].value;
        budgetRows.append(BudgetRow{budget.category, budget.limit, spent,
                                    budget.limit == 0 ? 0 : roundedPercent(spent / budget.limit)});
    }
    std::stable_sort(cats.begin(), cats.end(),
                     [](const CategorySlice &a, const CategorySlice &b) { return a.value > b.value; });

    // Subscriptions: the days until each renewal are worked out once, then
    // sorted with ties in ledger order.
    subs = data.subs;
    subsCount = subs.size();
    QList<std::pair<qint64, qsizetype>> due;
    due.reserve(subs.size());
    for (qsizetype i = 0; i < subs.size(); ++i) {
        subsMonthly += subs[i].amount * monthlyFactor(subs[i].frequency);
        due.append({subs[i].daysUntilDue(timeZone, now), i});
    }
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    dueSorted.reserve(due.size());
    for (const auto &[days, i] : std::as_const(due))
        dueSorted.append(subs[i]);
    dueSoon = due.isEmpty() ? QStringLiteral("\u2014")
                            : subs[due.first().second].name + QStringLiteral(" in ") +
                                  QString::number(due.first().first) + QLatin1Char('d');

    if (monthIndex >= 0)
        prodCur = ProductSales{net[monthIndex], gross[monthIndex], units[monthIndex]};
    if (n >= 2)
        prodPrevNet = net[n - 2];
    prodMomPct = prodPrevNet == 0 ? 0 : roundedPercent((prodCur.net - prodPrevNet) / prodPrevNet);

    productRows.reserve(data.products.size());
    for (const Product &product : data.products) {
        const double factor = commissionFactor(product);
        ProductRow row{product.id,
                       product.name,
                       product.sku,
                       product.platform,
                       product.kind,
                       product.price,
                       product.commissionPct,
                       product.color,
                       0,
                       0,
                       0,
                       0,
                       0};
        bool foundCurrent = false;
        for (const Product::Point &point : product.series) {
            if (!foundCurrent && point.ym == month) {
                foundCurrent = true;
                row.curUnits = point.units;
                row.curGross = point.gross;
            }
            row.grossYTD += point.gross;
        }
        row.curNet = row.curGross * factor;
        row.netYTD = row.grossYTD * factor;
        productRows.append(row);
    }
    std::stable_sort(productRows.begin(), productRows.end(),
                     [](const ProductRow &a, const ProductRow &b) { return a.curNet > b.curNet; });

    invoices = data.invoices;
    for (const Invoice &invoice : data.invoices) {
        // A receipt's invoice documents a purchase: no client owes or paid it.
        if (invoice.documentsPurchase())
            continue;
        switch (invoice.status) {
        case Invoice::Status::Sent:
            outstanding += invoice.total();
            break;
        case Invoice::Status::Overdue:
            outstanding += invoice.total();
            ++overdueCount;
            break;
        case Invoice::Status::Paid:
            if (invoice.paidDate && monthOf(*invoice.paidDate) == month)
                paidThisMonth += invoice.total();
            break;
        case Invoice::Status::Draft:
            break;
        }
    }

    cash = prodNetTotal + (ledgerSum + data.settings.startBalance);
    runway = avgSpend == 0 ? 0 : cash / avgSpend;
}

} // namespace kestova
