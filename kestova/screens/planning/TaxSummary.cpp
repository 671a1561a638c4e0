#include "kestova/screens/planning/TaxSummary.h"

#include "kestova/model/Transaction.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace kestova {

namespace {

using Row = TaxSummary::Row;
using WriteOff = TaxSummary::WriteOff;

bool listed(const Transaction &t)
{
    return t.amount < 0 && t.deductible;
}

Row rowOf(const Transaction &t, qsizetype order)
{
    return Row{t.id, t.date, t.merchant, t.category, t.amount, order};
}

// The list's order: newest date text first, equal dates in ledger order.
bool listedBefore(const Row &a, const QString &date, qsizetype order)
{
    return date < a.date || (a.date == date && a.order < order);
}

// Equal totals keep the order the categories first appear in.
void sortWriteOffs(QList<WriteOff> &writeOffs)
{
    std::stable_sort(writeOffs.begin(), writeOffs.end(),
                     [](const WriteOff &a, const WriteOff &b) { return a.amount > b.amount; });
}

// The totals per exact category as `of` adds them up: walking the rows in
// ledger order, so the sums come out to the same last bit.
QList<WriteOff> writeOffsOf(const QList<Row> &rows)
{
    qsizetype end = 0;
    for (const Row &r : rows)
        end = std::max(end, r.order + 1);
    std::vector<qsizetype> rowAt(size_t(end), -1);
    for (qsizetype i = 0; i < rows.size(); ++i)
        rowAt[size_t(rows[i].order)] = i;
    QList<WriteOff> writeOffs;
    QHash<QString, qsizetype> groups;
    for (const qsizetype i : rowAt) {
        if (i < 0)
            continue;
        const Row &r = rows[i];
        auto it = groups.constFind(r.category);
        if (it == groups.cend()) {
            it = groups.insert(r.category, writeOffs.size());
            writeOffs.append(WriteOff{r.category, 0});
        }
        writeOffs[*it].amount -= r.amount;
    }
    sortWriteOffs(writeOffs);
    return writeOffs;
}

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
    for (qsizetype i = 0; i < txns.size(); ++i) {
        const Transaction &t = txns[i];
        if (!listed(t))
            continue;
        summary.rows.append(rowOf(t, i));
        auto it = groups.constFind(t.category);
        if (it == groups.cend()) {
            it = groups.insert(t.category, summary.writeOffs.size());
            summary.writeOffs.append(WriteOff{t.category, 0});
        }
        summary.writeOffs[*it].amount -= t.amount;
    }
    summary.rows = newestFirst(std::move(summary.rows));
    sortWriteOffs(summary.writeOffs);
    return summary;
}

bool TaxSummary::apply(const Transaction *before, const Transaction *after, qsizetype index)
{
    const auto place = [this](const QString &date, qsizetype order) {
        return std::partition_point(rows.cbegin(), rows.cend(),
                                    [&](const Row &r) { return listedBefore(r, date, order); }) -
               rows.cbegin();
    };
    qsizetype removedAt = -1;
    if (before && listed(*before)) {
        removedAt = place(before->date, index);
        if (removedAt == rows.size() || rows.at(removedAt).order != index ||
            rows.at(removedAt).id != before->id || rows.at(removedAt).date != before->date)
            return false;
    }
    const bool inserts = after && listed(*after);
    if (removedAt < 0 && !inserts && before && after)
        return true; // an edit of a transaction the list leaves out

    if (removedAt >= 0 && inserts) {
        // An edit that leaves the row where it was (its date unchanged, or
        // still between the same neighbours) is written over it.
        const bool fits = (removedAt == 0 || listedBefore(rows.at(removedAt - 1), after->date, index)) &&
                          (removedAt + 1 == rows.size() ||
                           !listedBefore(rows.at(removedAt + 1), after->date, index));
        if (fits) {
            rows[removedAt] = rowOf(*after, index);
            writeOffs = writeOffsOf(rows);
            return true;
        }
    }
    if (removedAt >= 0)
        rows.removeAt(removedAt);
    // Later transactions move along the ledger by the one taken or put in.
    const qsizetype shift = (after ? 1 : 0) - (before ? 1 : 0);
    if (shift != 0) {
        for (Row &r : rows) {
            if (r.order >= index)
                r.order += shift;
        }
    }
    if (inserts)
        rows.insert(place(after->date, index), rowOf(*after, index));
    if (removedAt >= 0 || inserts)
        writeOffs = writeOffsOf(rows);
    return true;
}

} // namespace kestova
