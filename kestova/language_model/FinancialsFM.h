#pragma once

#include "kestova/language_model/GeneratedContent.h"
#include "kestova/language_model/GenerationSchema.h"

#include <QString>

#include <optional>

namespace kestova {

// The totals of a receipt, asked for on their own.
struct FinancialsFM {
    std::optional<double> amount;
    std::optional<double> subtotal;
    std::optional<double> taxAmount;
    std::optional<double> cityTax;
    std::optional<double> stateTax;
    std::optional<double> federalTax;

    static const GenerationSchema &schema();
    static std::optional<FinancialsFM> fromContent(const GeneratedContent &content);
};

} // namespace kestova
