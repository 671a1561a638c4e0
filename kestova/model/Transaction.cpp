#include "kestova/model/Transaction.h"

#include "kestova/model/Ids.h"
#include "kestova/model/JsonFields.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/RawValueTable.h"

namespace kestova {

constexpr auto transactionStatusTexts = rawValueTable<Transaction::Status>({
    {Transaction::Status::Posted, u"Posted"},
    {Transaction::Status::Review, u"Review"},
    {Transaction::Status::Parsed, u"Parsed"},
    {Transaction::Status::Reconciled, u"Reconciled"},
    {Transaction::Status::Processing, u"Processing"},
});

QString rawValue(Transaction::Status status)
{
    return transactionStatusTexts.text(status);
}

template <> QList<Transaction::Status> allCases<Transaction::Status>()
{
    return transactionStatusTexts.cases();
}

template <> std::optional<Transaction::Status> fromRawValue<Transaction::Status>(QStringView text)
{
    return transactionStatusTexts.find(text);
}

const JsonFields<PaymentTender> &PaymentTender::jsonFields()
{
    static const JsonFields<PaymentTender> fields{
        jsonOptional<&PaymentTender::id>("id", [](PaymentTender &t) { t.id = Ids::uuid(); }),
        jsonRequired<&PaymentTender::method>("method"),
        jsonOptional<&PaymentTender::amount>("amount"),
    };
    return fields;
}

PaymentTender PaymentTender::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject PaymentTender::toJson() const
{
    return JsonWriter::toObject(*this);
}

void PaymentTender::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"method", method);
    out.put(u"amount", amount);
}

const JsonFields<TaxLine> &TaxLine::jsonFields()
{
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
    out.put(u"label", label);
    out.put(u"ratePercent", ratePercent);
    out.put(u"amount", amount);
}

const JsonFields<TransactionLineItem> &TransactionLineItem::jsonFields()
{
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
    out.put(u"id", id);
    out.put(u"sku", sku);
    out.put(u"description", description);
    out.put(u"quantity", quantity);
    out.put(u"unitPrice", unitPrice);
    out.put(u"amount", amount);
    out.put(u"isNote", isNote);
}

const JsonFields<OCRBox> &OCRBox::jsonFields()
{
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
    out.put(u"x", x);
    out.put(u"y", y);
    out.put(u"w", w);
    out.put(u"h", h);
}

const JsonFields<OCRToken> &OCRToken::jsonFields()
{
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
    out.put(u"text", text);
    out.put(u"kind", kind);
    out.put(u"value", value);
    out.put(u"box", box);
    out.put(u"lineID", lineID);
}

const JsonFields<ParsedFieldSnapshot> &ParsedFieldSnapshot::jsonFields()
{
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

void ParsedFieldSnapshot::writeJson(JsonWriter &out) const
{
    out.put(u"merchant", merchant);
    out.put(u"amount", amount);
    out.put(u"category", category);
    out.put(u"date", date);
    out.put(u"method", method);
    out.put(u"receiptNumber", receiptNumber);
    out.put(u"invoiceNumber", invoiceNumber);
    out.put(u"taxLabel", taxLabel);
    out.put(u"subtotal", subtotal);
    out.put(u"taxAmount", taxAmount);
    out.put(u"cityTax", cityTax);
    out.put(u"stateTax", stateTax);
    out.put(u"federalTax", federalTax);
    out.put(u"currencyCode", currencyCode);
    out.put(u"taxRegion", taxRegion);
    out.put(u"merchantTaxId", merchantTaxId);
    out.put(u"taxBreakdown", taxBreakdown);
}

const JsonFields<Transaction> &Transaction::jsonFields()
{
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

Transaction Transaction::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Transaction::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Transaction::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"date", date);
    out.put(u"merchant", merchant);
    out.put(u"category", category);
    out.put(u"method", method);
    out.put(u"payments", payments);
    out.put(u"amount", amount);
    out.put(u"status", status);
    out.put(u"deductible", deductible);
    out.put(u"note", note);
    out.put(u"receiptNumber", receiptNumber);
    out.put(u"invoiceNumber", invoiceNumber);
    out.put(u"subtotal", subtotal);
    out.put(u"taxAmount", taxAmount);
    out.put(u"taxLabel", taxLabel);
    out.put(u"cityTax", cityTax);
    out.put(u"stateTax", stateTax);
    out.put(u"federalTax", federalTax);
    out.put(u"discount", discount);
    out.put(u"tip", tip);
    out.put(u"tender", tender);
    out.put(u"change", change);
    out.put(u"lineItems", lineItems);
    out.put(u"currencyCode", currencyCode);
    out.put(u"taxRegion", taxRegion);
    out.put(u"originalCurrency", originalCurrency);
    out.put(u"originalAmount", originalAmount);
    out.put(u"conversionRate", conversionRate);
    out.put(u"currencyReviewed", currencyReviewed);
    out.put(u"merchantTaxId", merchantTaxId);
    out.put(u"taxBreakdown", taxBreakdown);
    out.put(u"originalParsedFields", originalParsedFields);
    out.put(u"pinnedFields", pinnedFields);
    out.put(u"rawOCRText", rawOCRText);
    out.put(u"rawOCRTokens", rawOCRTokens);
    out.put(u"potentialDuplicateOf", potentialDuplicateOf);
    out.put(u"parsedConfidence", parsedConfidence);
    out.put(u"fmNeedsAttention", fmNeedsAttention);
}

} // namespace kestova
