/*
 * Maps each receipt and ledger record to and from JSON. Every type lists its keys once in a static
 * field table, and fromJson reads through that table. writeJson puts the same keys in the same
 * order, and toJson collects them into an object. Nested records and lists are declared with the
 * same jsonRequired and jsonOptional helpers as plain fields. The transaction status goes through
 * a single text table that serves writing, reading and listing its cases.
 */
#include "kestova/model/Transaction.h"

#include "kestova/model/Ids.h"
#include "kestova/model/JsonFields.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/RawValueTable.h"

namespace kestova {

// These texts are the stored form of each status, listed in the enum's declaration order. Renaming
// one changes what is written and which text is recognized on reading, so ledgers saved with the
// old text stop matching it.
constexpr auto transactionStatusTexts = rawValueTable<Transaction::Status>({
    {Transaction::Status::Posted, u"Posted"},
    {Transaction::Status::Review, u"Review"},
    {Transaction::Status::Parsed, u"Parsed"},
    {Transaction::Status::Reconciled, u"Reconciled"},
    {Transaction::Status::Processing, u"Processing"},
});

// Returns the stored text for a status from the table; for example, Status::Review gives "Review".
QString rawValue(Transaction::Status status)
{
    return transactionStatusTexts.text(status);
}

// Lists the statuses the table holds, so a case added to the enum but not to the table is left out
// here.
template <> QList<Transaction::Status> allCases<Transaction::Status>()
{
    return transactionStatusTexts.cases();
}

// Gives no value for any text the table does not hold.
template <> std::optional<Transaction::Status> fromRawValue<Transaction::Status>(QStringView text)
{
    return transactionStatusTexts.find(text);
}

const JsonFields<PaymentTender> &PaymentTender::jsonFields()
{
    // Built once, on the first call, as a function-local static and shared by every read after it.
    // A missing id is filled by the callback with a fresh UUID, so two tenders read without ids
    // still differ. Only method is required; id and amount may be absent.
    static const JsonFields<PaymentTender> fields{
        jsonOptional<&PaymentTender::id>("id", [](PaymentTender &t) { t.id = Ids::uuid(); }),
        jsonRequired<&PaymentTender::method>("method"),
        jsonOptional<&PaymentTender::amount>("amount"),
    };
    return fields;
}

// Passes `path` on to the table's reader so the reader knows where in the document this object
// sits.
PaymentTender PaymentTender::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject PaymentTender::toJson() const
{
    return JsonWriter::toObject(*this);
}

// These keys must match the names in jsonFields, or a written tender will not read back. The id is
// put every time, so a UUID generated on reading is kept from then on.
void PaymentTender::writeJson(JsonWriter &out) const
{
    out.put("id", id);
    out.put("method", method);
    out.put("amount", amount);
}

const JsonFields<TaxLine> &TaxLine::jsonFields()
{
    // Only the rate may be absent, in which case ratePercent stays empty; label and amount must be
    // present.
    static const JsonFields<TaxLine> fields{
        jsonRequired<&TaxLine::label>("label"),
        jsonOptional<&TaxLine::ratePercent>("ratePercent"),
        jsonRequired<&TaxLine::amount>("amount"),
    };
    return fields;
}

TaxLine TaxLine::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject TaxLine::toJson() const
{
    return JsonWriter::toObject(*this);
}

void TaxLine::writeJson(JsonWriter &out) const
{
    out.put("label", label);
    out.put("ratePercent", ratePercent);
    out.put("amount", amount);
}

const JsonFields<TransactionLineItem> &TransactionLineItem::jsonFields()
{
    // A line item needs its description, quantity, unitPrice and amount, while sku and isNote may
    // be absent. A missing id gets a new UUID, so lines read without ids still carry distinct
    // ones.
    static const JsonFields<TransactionLineItem> fields{
        jsonOptional<&TransactionLineItem::id>("id", [](TransactionLineItem &li) { li.id = Ids::uuid(); }),
        jsonOptional<&TransactionLineItem::sku>("sku"),
        jsonRequired<&TransactionLineItem::description>("description"),
        jsonRequired<&TransactionLineItem::quantity>("quantity"),
        jsonRequired<&TransactionLineItem::unitPrice>("unitPrice"),
        jsonRequired<&TransactionLineItem::amount>("amount"),
        jsonOptional<&TransactionLineItem::isNote>("isNote"),
    };
    return fields;
}

TransactionLineItem TransactionLineItem::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject TransactionLineItem::toJson() const
{
    return JsonWriter::toObject(*this);
}

void TransactionLineItem::writeJson(JsonWriter &out) const
{
    out.put("id", id);
    out.put("sku", sku);
    out.put("description", description);
    out.put("quantity", quantity);
    out.put("unitPrice", unitPrice);
    out.put("amount", amount);
    out.put("isNote", isNote);
}

const JsonFields<OCRBox> &OCRBox::jsonFields()
{
    // All four coordinates are required; there is no partial box.
    static const JsonFields<OCRBox> fields{
        jsonRequired<&OCRBox::x>("x"),
        jsonRequired<&OCRBox::y>("y"),
        jsonRequired<&OCRBox::w>("w"),
        jsonRequired<&OCRBox::h>("h"),
    };
    return fields;
}

OCRBox OCRBox::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject OCRBox::toJson() const
{
    return JsonWriter::toObject(*this);
}

void OCRBox::writeJson(JsonWriter &out) const
{
    out.put("x", x);
    out.put("y", y);
    out.put("w", w);
    out.put("h", h);
}

const JsonFields<OCRToken> &OCRToken::jsonFields()
{
    // A token's text, kind and lineID are required. Its value and box may be absent, so a token
    // read with no position still loads.
    static const JsonFields<OCRToken> fields{
        jsonRequired<&OCRToken::text>("text"),     jsonRequired<&OCRToken::kind>("kind"),
        jsonOptional<&OCRToken::value>("value"),   jsonOptional<&OCRToken::box>("box"),
        jsonRequired<&OCRToken::lineID>("lineID"),
    };
    return fields;
}

OCRToken OCRToken::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject OCRToken::toJson() const
{
    return JsonWriter::toObject(*this);
}

void OCRToken::writeJson(JsonWriter &out) const
{
    out.put("text", text);
    out.put("kind", kind);
    out.put("value", value);
    out.put("box", box);
    out.put("lineID", lineID);
}

const JsonFields<ParsedFieldSnapshot> &ParsedFieldSnapshot::jsonFields()
{
    // Every key is optional, so an object naming none of these keys is still a valid snapshot.
    static const JsonFields<ParsedFieldSnapshot> fields{
        jsonOptional<&ParsedFieldSnapshot::merchant>("merchant"),
        jsonOptional<&ParsedFieldSnapshot::amount>("amount"),
        jsonOptional<&ParsedFieldSnapshot::category>("category"),
        jsonOptional<&ParsedFieldSnapshot::date>("date"),
        jsonOptional<&ParsedFieldSnapshot::method>("method"),
        jsonOptional<&ParsedFieldSnapshot::receiptNumber>("receiptNumber"),
        jsonOptional<&ParsedFieldSnapshot::invoiceNumber>("invoiceNumber"),
        jsonOptional<&ParsedFieldSnapshot::taxLabel>("taxLabel"),
        jsonOptional<&ParsedFieldSnapshot::subtotal>("subtotal"),
        jsonOptional<&ParsedFieldSnapshot::taxAmount>("taxAmount"),
        jsonOptional<&ParsedFieldSnapshot::cityTax>("cityTax"),
        jsonOptional<&ParsedFieldSnapshot::stateTax>("stateTax"),
        jsonOptional<&ParsedFieldSnapshot::federalTax>("federalTax"),
        jsonOptional<&ParsedFieldSnapshot::currencyCode>("currencyCode"),
        jsonOptional<&ParsedFieldSnapshot::taxRegion>("taxRegion"),
        jsonOptional<&ParsedFieldSnapshot::merchantTaxId>("merchantTaxId"),
        jsonOptional<&ParsedFieldSnapshot::taxBreakdown>("taxBreakdown"),
    };
    return fields;
}

ParsedFieldSnapshot ParsedFieldSnapshot::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject ParsedFieldSnapshot::toJson() const
{
    return JsonWriter::toObject(*this);
}

// Puts the keys in the table's order. Each put here needs a matching entry in jsonFields, and each
// entry there needs a put here, for a snapshot to survive a write followed by a read.
void ParsedFieldSnapshot::writeJson(JsonWriter &out) const
{
    out.put("merchant", merchant);
    out.put("amount", amount);
    out.put("category", category);
    out.put("date", date);
    out.put("method", method);
    out.put("receiptNumber", receiptNumber);
    out.put("invoiceNumber", invoiceNumber);
    out.put("taxLabel", taxLabel);
    out.put("subtotal", subtotal);
    out.put("taxAmount", taxAmount);
    out.put("cityTax", cityTax);
    out.put("stateTax", stateTax);
    out.put("federalTax", federalTax);
    out.put("currencyCode", currencyCode);
    out.put("taxRegion", taxRegion);
    out.put("merchantTaxId", merchantTaxId);
    out.put("taxBreakdown", taxBreakdown);
}

const JsonFields<Transaction> &Transaction::jsonFields()
{
    // Exactly eight keys are required: id, date, merchant, category, method, amount, status and
    // deductible. A new field must be added here with jsonOptional, and also added to writeJson,
    // so that ledgers saved before it keep loading. Unlike tenders and line items, a transaction
    // has no callback for a missing id, so its id is never generated here.
    static const JsonFields<Transaction> fields{
        jsonRequired<&Transaction::id>("id"),
        jsonRequired<&Transaction::date>("date"),
        jsonRequired<&Transaction::merchant>("merchant"),
        jsonRequired<&Transaction::category>("category"),
        jsonRequired<&Transaction::method>("method"),
        jsonOptional<&Transaction::payments>("payments"),
        jsonRequired<&Transaction::amount>("amount"),
        jsonRequired<&Transaction::status>("status"),
        jsonRequired<&Transaction::deductible>("deductible"),
        jsonOptional<&Transaction::note>("note"),
        jsonOptional<&Transaction::receiptNumber>("receiptNumber"),
        jsonOptional<&Transaction::invoiceNumber>("invoiceNumber"),
        jsonOptional<&Transaction::subtotal>("subtotal"),
        jsonOptional<&Transaction::taxAmount>("taxAmount"),
        jsonOptional<&Transaction::taxLabel>("taxLabel"),
        jsonOptional<&Transaction::cityTax>("cityTax"),
        jsonOptional<&Transaction::stateTax>("stateTax"),
        jsonOptional<&Transaction::federalTax>("federalTax"),
        jsonOptional<&Transaction::discount>("discount"),
        jsonOptional<&Transaction::tip>("tip"),
        jsonOptional<&Transaction::tender>("tender"),
        jsonOptional<&Transaction::change>("change"),
        jsonOptional<&Transaction::lineItems>("lineItems"),
        jsonOptional<&Transaction::currencyCode>("currencyCode"),
        jsonOptional<&Transaction::taxRegion>("taxRegion"),
        jsonOptional<&Transaction::originalCurrency>("originalCurrency"),
        jsonOptional<&Transaction::originalAmount>("originalAmount"),
        jsonOptional<&Transaction::conversionRate>("conversionRate"),
        jsonOptional<&Transaction::currencyReviewed>("currencyReviewed"),
        jsonOptional<&Transaction::merchantTaxId>("merchantTaxId"),
        jsonOptional<&Transaction::taxBreakdown>("taxBreakdown"),
        jsonOptional<&Transaction::originalParsedFields>("originalParsedFields"),
        jsonOptional<&Transaction::pinnedFields>("pinnedFields"),
        jsonOptional<&Transaction::rawOCRText>("rawOCRText"),
        jsonOptional<&Transaction::rawOCRTokens>("rawOCRTokens"),
        jsonOptional<&Transaction::potentialDuplicateOf>("potentialDuplicateOf"),
        jsonOptional<&Transaction::parsedConfidence>("parsedConfidence"),
        jsonOptional<&Transaction::fmNeedsAttention>("fmNeedsAttention"),
    };
    return fields;
}

// Reads through the shared table, where payments, line items, tax lines and OCR tokens are
// declared like any other field.
Transaction Transaction::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Transaction::toJson() const
{
    return JsonWriter::toObject(*this);
}

// Puts every field in the table's order, including the empty ones. How an absent optional or an
// empty list appears in the output is left to JsonWriter.
void Transaction::writeJson(JsonWriter &out) const
{
    out.put("id", id);
    out.put("date", date);
    out.put("merchant", merchant);
    out.put("category", category);
    out.put("method", method);
    out.put("payments", payments);
    out.put("amount", amount);
    out.put("status", status);
    out.put("deductible", deductible);
    out.put("note", note);
    out.put("receiptNumber", receiptNumber);
    out.put("invoiceNumber", invoiceNumber);
    out.put("subtotal", subtotal);
    out.put("taxAmount", taxAmount);
    out.put("taxLabel", taxLabel);
    out.put("cityTax", cityTax);
    out.put("stateTax", stateTax);
    out.put("federalTax", federalTax);
    out.put("discount", discount);
    out.put("tip", tip);
    out.put("tender", tender);
    out.put("change", change);
    out.put("lineItems", lineItems);
    out.put("currencyCode", currencyCode);
    out.put("taxRegion", taxRegion);
    out.put("originalCurrency", originalCurrency);
    out.put("originalAmount", originalAmount);
    out.put("conversionRate", conversionRate);
    out.put("currencyReviewed", currencyReviewed);
    out.put("merchantTaxId", merchantTaxId);
    out.put("taxBreakdown", taxBreakdown);
    out.put("originalParsedFields", originalParsedFields);
    out.put("pinnedFields", pinnedFields);
    out.put("rawOCRText", rawOCRText);
    out.put("rawOCRTokens", rawOCRTokens);
    out.put("potentialDuplicateOf", potentialDuplicateOf);
    out.put("parsedConfidence", parsedConfidence);
    out.put("fmNeedsAttention", fmNeedsAttention);
}

} // namespace kestova
