// The four family shapes: subsets of the full shape's fields, with the same
// names, types and guides, so one family costs one shorter request.
#include "kestova/language_model/DocumentMetaFM.h"
#include "kestova/language_model/FinancialsFM.h"
#include "kestova/language_model/IdentityFM.h"
#include "kestova/language_model/ParsedReceiptFM.h"
#include "kestova/language_model/PaymentFM.h"

namespace kestova {

const GenerationSchema &FinancialsFM::schema()
{
    // Built once, on the first call, by picking fields of the full shape by name, so these names
    // must stay the same as the keys fromContent reads below.
    static const GenerationSchema s = ParsedReceiptFM::subsetSchema(
        QStringLiteral("FinancialsFM"),
        QStringLiteral("Financial totals extracted from a receipt or invoice"),
        {QStringLiteral("amount"), QStringLiteral("subtotal"), QStringLiteral("taxAmount"),
         QStringLiteral("cityTax"), QStringLiteral("stateTax"), QStringLiteral("federalTax")});
    return s;
}

// Always gives a record, even one with every total empty; the amount rule is applied later, when
// writeAmounts copies the totals into a receipt.
std::optional<FinancialsFM> FinancialsFM::fromContent(const GeneratedContent &c)
{
    FinancialsFM r;
    r.amount = c.number(QStringLiteral("amount"));
    r.subtotal = c.number(QStringLiteral("subtotal"));
    r.taxAmount = c.number(QStringLiteral("taxAmount"));
    r.cityTax = c.number(QStringLiteral("cityTax"));
    r.stateTax = c.number(QStringLiteral("stateTax"));
    r.federalTax = c.number(QStringLiteral("federalTax"));
    return r;
}

const GenerationSchema &IdentityFM::schema()
{
    static const GenerationSchema s = ParsedReceiptFM::subsetSchema(
        QStringLiteral("IdentityFM"), QStringLiteral("Merchant identity extracted from a receipt or invoice"),
        {QStringLiteral("merchant"), QStringLiteral("category"), QStringLiteral("merchantAddress"),
         QStringLiteral("merchantPhone"), QStringLiteral("merchantEmail"),
         QStringLiteral("merchantWebsite")});
    return s;
}

// The only shape here that can give nothing. Without both merchant and category, the whole
// identity answer is dropped, and inferFamilies then leaves all six identity fields blank.
std::optional<IdentityFM> IdentityFM::fromContent(const GeneratedContent &c)
{
    const auto merchant = c.text(QStringLiteral("merchant"));
    const auto category = c.text(QStringLiteral("category"));
    if (!merchant || !category)
        return std::nullopt;
    IdentityFM r;
    r.merchant = *merchant;
    r.category = *category;
    r.merchantAddress = c.text(QStringLiteral("merchantAddress"));
    r.merchantPhone = c.text(QStringLiteral("merchantPhone"));
    r.merchantEmail = c.text(QStringLiteral("merchantEmail"));
    r.merchantWebsite = c.text(QStringLiteral("merchantWebsite"));
    return r;
}

const GenerationSchema &DocumentMetaFM::schema()
{
    static const GenerationSchema s = ParsedReceiptFM::subsetSchema(
        QStringLiteral("DocumentMetaFM"),
        QStringLiteral("Document metadata extracted from a receipt or invoice"),
        {QStringLiteral("date"), QStringLiteral("invoiceNumber"), QStringLiteral("receiptNumber"),
         QStringLiteral("documentNotes"), QStringLiteral("billedTo")});
    return s;
}

std::optional<DocumentMetaFM> DocumentMetaFM::fromContent(const GeneratedContent &c)
{
    // Every field is optional, so a record comes back even when none of them was read.
    DocumentMetaFM r;
    r.date = c.text(QStringLiteral("date"));
    r.invoiceNumber = c.text(QStringLiteral("invoiceNumber"));
    r.receiptNumber = c.text(QStringLiteral("receiptNumber"));
    r.documentNotes = c.text(QStringLiteral("documentNotes"));
    r.billedTo = c.text(QStringLiteral("billedTo"));
    return r;
}

const GenerationSchema &PaymentFM::schema()
{
    // A request with the single paymentMethod field.
    static const GenerationSchema s = ParsedReceiptFM::subsetSchema(
        QStringLiteral("PaymentFM"), QStringLiteral("Payment details extracted from a receipt or invoice"),
        {QStringLiteral("paymentMethod")});
    return s;
}

std::optional<PaymentFM> PaymentFM::fromContent(const GeneratedContent &c)
{
    // Always a record, so a payment answer counts as produced in inferFamilies even when
    // paymentMethod is empty.
    PaymentFM r;
    r.paymentMethod = c.text(QStringLiteral("paymentMethod"));
    return r;
}

} // namespace kestova
