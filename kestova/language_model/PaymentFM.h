#pragma once

#include "kestova/language_model/GeneratedContent.h"
#include "kestova/language_model/GenerationSchema.h"

#include <QString>

#include <optional>

namespace kestova {

// How a receipt was paid, asked for on its own.
struct PaymentFM {
    std::optional<QString> paymentMethod;

    static const GenerationSchema &schema();
    static std::optional<PaymentFM> fromContent(const GeneratedContent &content);
};

} // namespace kestova
