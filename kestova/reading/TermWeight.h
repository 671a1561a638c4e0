#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace kestova::ReceiptFieldMapper {

// One weighted term of a label lexicon; built-in terms are lower case and
// weigh between 1.0 and 3.0.
struct TermWeight {
    QString term;
    double weight = 0;

    friend bool operator==(const TermWeight &, const TermWeight &) = default;
};

inline size_t qHash(const TermWeight &t, size_t seed = 0)
{
    return qHashMulti(seed, t.term, t.weight);
}

using TermWeights = QList<TermWeight>;

} // namespace kestova::ReceiptFieldMapper
