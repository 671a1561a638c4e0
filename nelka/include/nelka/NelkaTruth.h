#pragma once

#include "nelka/NelkaCandidate.h"
#include "nelka/NelkaFieldType.h"
#include "nelka/NelkaFieldValue.h"

#include <QString>

#include <optional>

namespace nelka {

// Whether a text found on a receipt says the same as a field's true value,
// each kind of field with its own tolerance. Pure functions.
class NelkaTruth {
public:
    NelkaTruth() = delete;

    // The same date numbers, in any order; a four-digit year also matches its
    // last two digits. At least two distinct numbers must be found.
    static bool dateMatch(const QString &span, const QString &truth);
    // Every word of the truth in the span (as often as in the truth), and
    // comparison forms of similar length (ratio at least 0.7).
    static bool addressMatch(const QString &span, const QString &truth);
    // The truth contained in the span, or a long truth containing the span.
    static bool textMatch(const QString &span, const QString &truth);
    // Equal, or one contained in the other.
    static bool idMatch(const QString &span, const QString &truth);

    // Amounts agree when their absolute values differ by less than 0.005.
    static bool numberMatch(double value, double truth);

    // The rule of the field's type: money, quantity and percent compare
    // `number` with a number truth, every other type compares `text` with a
    // text truth. A truth of the other kind never matches.
    static bool matches(NelkaFieldType type, const QString &text, std::optional<double> number,
                        const NelkaFieldValue &truth);
    // The same for a candidate (its text and its amount).
    static bool matches(NelkaFieldType type, const NelkaCandidate &candidate, const NelkaFieldValue &truth)
    {
        return matches(type, candidate.text, candidate.value, truth);
    }
};

} // namespace nelka
