/*
 * Holds extracted values by field name and answers lookups, the list of filled fields, and a
 * document-level confidence that averages either every value or a chosen set of key fields.
 */
#include "nelka/NelkaResult.h"

namespace nelka {

// Returns the stored value, or nullopt when the field was not extracted.
std::optional<NelkaValue> NelkaResult::operator[](const QString &name) const
{
    const auto it = values.constFind(name);
    if (it == values.constEnd())
        return std::nullopt;
    return *it;
}

QStringList NelkaResult::fieldsFilled() const
{
    return values.keys();
}

// With key fields, a missing field adds nothing but still counts in the divisor. For example, with
// keys total, date and tax, where total is 0.9, date is 0.6 and tax is absent, the result is 1.5 /
// 3 = 0.5.
double NelkaResult::documentConfidence(const QStringList &keyFields) const
{
    double sum = 0;
    // Without key fields, this is the plain mean over the extracted values, and an empty result
    // scores 0.
    if (keyFields.isEmpty()) {
        if (values.isEmpty())
            return 0;
        for (const NelkaValue &v : values)
            sum += v.confidence;
        return sum / static_cast<double>(values.size());
    }
    for (const QString &name : keyFields) {
        const auto it = values.constFind(name);
        if (it != values.constEnd())
            sum += it->confidence;
    }
    return sum / static_cast<double>(keyFields.size());
}

} // namespace nelka
