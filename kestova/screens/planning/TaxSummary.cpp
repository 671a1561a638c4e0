#include "kestova/screens/planning/TaxSummary.h"

#include "kestova/model/Transaction.h"

#include <QHash>

#include <algorithm>

namespace kestova {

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
    std::stable_sort(summary.rows.begin(), summary.rows.end(),
                     [](const Row &a, const Row &b) { return b.date < a.date; });
    // Equal totals keep the order the categories first appear in.
    std::stable_sort(summary.writeOffs.begin(), summary.writeOffs.end(),
                     [](const WriteOff &a, const WriteOff &b) { return a.amount > b.amount; });
    return summary;
}

} // namespace kestova
