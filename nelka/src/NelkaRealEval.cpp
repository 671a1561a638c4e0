/*
 * Computes each field's accuracy as correct over total scored, with zero for a field whose total
 * is below one, and returns the list ordered from weakest to strongest. Because the sort is
 * stable, fields with equal accuracy keep the order in which perFieldTotal was iterated.
 */
#include "nelka/NelkaRealEval.h"

#include <algorithm>

namespace nelka {

QList<NelkaRealEval::FieldAccuracy> NelkaRealEval::perField() const
{
    QList<FieldAccuracy> out;
    for (auto it = perFieldTotal.cbegin(); it != perFieldTotal.cend(); ++it) {
        const qint64 total = it.value();
        const double accuracy =
            total < 1 ? 0.0
                      : static_cast<double>(perFieldCorrect.value(it.key(), 0)) / static_cast<double>(total);
        out.append({it.key(), accuracy, total});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const FieldAccuracy &a, const FieldAccuracy &b) { return a.accuracy < b.accuracy; });
    return out;
}

} // namespace nelka
