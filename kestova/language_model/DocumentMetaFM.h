#pragma once

#include "kestova/language_model/GeneratedContent.h"
#include "kestova/language_model/GenerationSchema.h"

#include <QString>

#include <optional>

namespace kestova {

// Date, numbers, notes and buyer of a receipt, asked for on their own.
struct DocumentMetaFM {
    std::optional<QString> date;
    std::optional<QString> invoiceNumber;
    std::optional<QString> receiptNumber;
    std::optional<QString> documentNotes;
    std::optional<QString> billedTo;

    static const GenerationSchema &schema();
    static std::optional<DocumentMetaFM> fromContent(const GeneratedContent &content);
};

} // namespace kestova
