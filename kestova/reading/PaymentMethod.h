#pragma once

#include "kestova/reading/FieldSpecRegistry.h"
#include "kestova/reading/TextResult.h"

#include <utility>

namespace kestova::ReceiptFieldMapper {

// How the receipt was paid ("Visa", "Cash", "Apple Pay"...), from payment
// phrases anywhere in the text. The line index stays absent.
TextResult mapPaymentMethod(const QStringList &lines);

// The weight of `term` in the lexicon of `spec` (exact term), or 0.
double paymentTermWeight(const QString &term, const FieldSpecRegistry::FieldSpec &spec);

// The payment method a short text starts with ("visa ..." -> "Visa"), or none.
std::optional<QString> normalizePaymentMethod(const QString &text);

// The card brand and its last four digits; only both together.
struct CardInfo {
    QString brand;
    QString lastFour;

    friend bool operator==(const CardInfo &, const CardInfo &) = default;
};
std::optional<CardInfo> mapCard(const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
