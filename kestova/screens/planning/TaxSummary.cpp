#include "kestova/screens/planning/TaxSummary.h"

#include "kestova/model/Transaction.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace kestova {

namespace {

// A date text's first twelve UTF-16 units as three numbers, zero-padded:
// comparing the numbers compares the texts, so sorting thousands of rows
// does not read each date's text at every comparison. Texts alike in their
// first twelve units are told apart by length when both fit, and by their
// text otherwise.
struct DateKey {
    std::array<quint64, 3> units{};
    qsizetype length = 0;
    const QString *date = nullptr;
    qsizetype row = 0;
};

constexpr qsizetype keyUnits = 12;

DateKey dateKey(const QString &date, qsizetype row)
{
    DateKey key;
    key.length = date.size();
    key.date = &date;
    key.row = row;
    const qsizetype n = std::min(date.size(), keyUnits);
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 unit = date.at(i).unicode();
        key.units[size_t(i / 4)] |= unit << (16 * (3 - i % 4));
    }
    return key;
}

// Whether `a`'s date text sorts after `b`'s.
bool later(const DateKey &a, const DateKey &b)
{
    if (a.units != b.units)
        return a.units > b.units;
    if (a.length <= keyUnits && b.length <= keyUnits)
        return a.length > b.length;
    return *b.date < *a.date;
}

// The rows newest date text first, equal dates keeping their order.
QList<TaxSummary::Row> newestFirst(QList<TaxSummary::Row> rows)
{
    std::vector<DateKey> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.push_back(dateKey(rows.at(i).date, i));
    std::stable_sort(keys.begin(), keys.end(), later);
    QList<TaxSummary::Row> sorted;
    sorted.reserve(rows.size());
    for (const DateKey &key : keys)
        sorted.append(std::move(rows[key.row]));
    return sorted;
}

} // namespace

double TaxSummary::barScale() const
{
    double scale = 1;
    for (const WriteOff &w : writeOffs)
        scale = std::max(scale, w.amount);
    return scale;
}

TaxSummary TaxSummary::of(const QList<Transaction> &txns)
{
    TaxSummary summary;
    QHash<QString, qsizetype> groups;
    for (const Transaction &t : txns) {
        if (!(t.amount < 0) || !t.deductible)
            continue;
        summary.rows.append(Row{t.id, t.date, t.merchant, t.category, t.amount});
        auto it = groups.constFind(t.category);
        if (it == groups.cend()) {
            it = groups.insert(t.category, summary.writeOffs.size());
            summary.writeOffs.append(WriteOff{t.category, 0});
        }
        summary.writeOffs[*it].amount -= t.amount;
    }
    summary.rows = newestFirst(std::move(summary.rows));
    // Equal totals keep the order the categories first appear in.
    std::stable_sort(summary.writeOffs.begin(), summary.writeOffs.end(),
                     [](const WriteOff &a, const WriteOff &b) { return a.amount > b.amount; });
    return summary;
}

} // namespace kestova
