#pragma once

#include "kestova/reading/FieldResult.h"
#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/ReceiptSums.h"
#include "kestova/reading/items/ItemColumns.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// A receipt's total, subtotal and tax, chosen together.
struct MappedFinancials {
    FieldResult total;
    FieldResult subtotal;
    FieldResult tax;
    // Every line that prints one amount as one of the bill's figures (a
    // total, subtotal, tax, charge, discount, rounding, tender or change),
    // in line order: what the receipt's own arithmetic is checked on.
    QList<SumsFigure> figures;

    friend bool operator==(const MappedFinancials &, const MappedFinancials &) = default;
};

// A money candidate scored for one field.
struct Scored {
    MoneyCandidate candidate;
    double score = 0;
    // The lexicon term that matched the candidate's label.
    std::optional<QString> label;
};

// Reads total, subtotal and tax from the clean lines of a receipt, with the
// label lexicons of the tax region. Each amount is scored on its own for each
// field; the five best of each, plus "none", are combined, and the combination
// that is most plausible as a whole wins. A field's confidence is the margin by
// which the winner beats the best combination that chose differently for it.
MappedFinancials mapFinancials(const QStringList &lines, const QString &region);
// The same with the receipt's number style already read (numberStyleOf):
// its amounts are read by it.
MappedFinancials mapFinancials(const QStringList &lines, const QString &region, const NumberStyle &style);

// How plausible one combination is; negative infinity when impossible (two
// fields on one line, or a tax not below the total).
double jointScore(const std::optional<Scored> &total, const std::optional<Scored> &subtotal,
                  const std::optional<Scored> &tax);

} // namespace kestova::ReceiptFieldMapper
