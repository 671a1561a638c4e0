#pragma once

#include "kestova/language_model/GeneratedContent.h"
#include "kestova/language_model/GenerationSchema.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestova {

// Every receipt field the language model is asked for in one request. The
// field guides in the schema are what the model reads to decide what belongs
// in each field; the family shapes reuse them unchanged.
struct ParsedReceiptFM {
    QString merchant;
    std::optional<double> amount;
    std::optional<QString> date;
    QString category;
    std::optional<QString> paymentMethod;
    std::optional<QString> invoiceNumber;
    std::optional<QString> receiptNumber;
    std::optional<QString> merchantAddress;
    std::optional<QString> merchantPhone;
    std::optional<QString> merchantEmail;
    std::optional<QString> merchantWebsite;
    std::optional<QString> documentNotes;
    std::optional<QString> billedTo;
    std::optional<double> subtotal;
    std::optional<double> taxAmount;
    std::optional<double> cityTax;
    std::optional<double> stateTax;
    std::optional<double> federalTax;

    static const GenerationSchema &schema();
    // Nothing when a required field (merchant, category) is missing.
    static std::optional<ParsedReceiptFM> fromContent(const GeneratedContent &content);

    // A schema made of some of this shape's fields, with their types and
    // guides, in the order given.
    static GenerationSchema subsetSchema(const QString &typeName, const QString &description,
                                         const QStringList &fields);
};

} // namespace kestova
