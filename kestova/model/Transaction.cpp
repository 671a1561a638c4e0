#include "kestova/model/Transaction.h"

#include "kestova/model/Ids.h"
#include "kestova/model/JsonReader.h"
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

PaymentTender PaymentTender::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    PaymentTender t;
    auto id = in.optional<QString>(u"id");
    t.method = in.require<QString>(u"method");
    t.amount = in.optional<double>(u"amount");
    t.id = id ? *id : Ids::uuid();
    return t;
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

TaxLine TaxLine::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    TaxLine t;
    t.label = in.require<QString>(u"label");
    t.ratePercent = in.optional<double>(u"ratePercent");
    t.amount = in.require<double>(u"amount");
    return t;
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

TransactionLineItem TransactionLineItem::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    TransactionLineItem li;
    auto id = in.optional<QString>(u"id");
    li.sku = in.valueOr<QString>(u"sku", {});
    li.description = in.require<QString>(u"description");
    li.quantity = in.require<double>(u"quantity");
    li.unitPrice = in.require<double>(u"unitPrice");
    li.amount = in.require<double>(u"amount");
    li.isNote = in.valueOr<bool>(u"isNote", false);
    li.id = id ? *id : Ids::uuid();
    return li;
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

OCRBox OCRBox::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    OCRBox b;
    b.x = in.require<double>(u"x");
    b.y = in.require<double>(u"y");
    b.w = in.require<double>(u"w");
    b.h = in.require<double>(u"h");
    return b;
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

OCRToken OCRToken::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    OCRToken t;
    t.text = in.require<QString>(u"text");
    t.kind = in.require<QString>(u"kind");
    t.value = in.optional<double>(u"value");
    t.box = in.optional<OCRBox>(u"box");
    t.lineID = in.require<qint64>(u"lineID");
    return t;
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

ParsedFieldSnapshot ParsedFieldSnapshot::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    ParsedFieldSnapshot s;
    s.merchant = in.optional<QString>(u"merchant");
    s.amount = in.optional<double>(u"amount");
    s.category = in.optional<QString>(u"category");
    s.date = in.optional<QString>(u"date");
    s.method = in.optional<QString>(u"method");
    s.receiptNumber = in.optional<QString>(u"receiptNumber");
    s.invoiceNumber = in.optional<QString>(u"invoiceNumber");
    s.taxLabel = in.optional<QString>(u"taxLabel");
    s.subtotal = in.optional<double>(u"subtotal");
    s.taxAmount = in.optional<double>(u"taxAmount");
    s.cityTax = in.optional<double>(u"cityTax");
    s.stateTax = in.optional<double>(u"stateTax");
    s.federalTax = in.optional<double>(u"federalTax");
    s.currencyCode = in.optional<QString>(u"currencyCode");
    s.taxRegion = in.optional<QString>(u"taxRegion");
    s.merchantTaxId = in.optional<QString>(u"merchantTaxId");
    s.taxBreakdown = in.optional<QList<TaxLine>>(u"taxBreakdown");
    return s;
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

Transaction Transaction::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    Transaction t;
    t.id = in.require<QString>(u"id");
    t.date = in.require<QString>(u"date");
    t.merchant = in.require<QString>(u"merchant");
    t.category = in.require<QString>(u"category");
    t.method = in.require<QString>(u"method");
    t.payments = in.valueOr<QList<PaymentTender>>(u"payments", {});
    t.amount = in.require<double>(u"amount");
    t.status = in.require<Status>(u"status");
    t.deductible = in.require<bool>(u"deductible");
    t.note = in.valueOr<QString>(u"note", {});
    t.receiptNumber = in.optional<QString>(u"receiptNumber");
    t.invoiceNumber = in.optional<QString>(u"invoiceNumber");
    t.subtotal = in.optional<double>(u"subtotal");
    t.taxAmount = in.optional<double>(u"taxAmount");
    t.taxLabel = in.optional<QString>(u"taxLabel");
    t.cityTax = in.optional<double>(u"cityTax");
    t.stateTax = in.optional<double>(u"stateTax");
    t.federalTax = in.optional<double>(u"federalTax");
    t.discount = in.optional<double>(u"discount");
    t.tip = in.optional<double>(u"tip");
    t.tender = in.optional<double>(u"tender");
    t.change = in.optional<double>(u"change");
    t.lineItems = in.valueOr<QList<TransactionLineItem>>(u"lineItems", {});
    t.currencyCode = in.optional<QString>(u"currencyCode");
    t.taxRegion = in.optional<QString>(u"taxRegion");
    t.originalCurrency = in.optional<QString>(u"originalCurrency");
    t.originalAmount = in.optional<double>(u"originalAmount");
    t.conversionRate = in.optional<double>(u"conversionRate");
    t.currencyReviewed = in.valueOr<bool>(u"currencyReviewed", false);
    t.merchantTaxId = in.optional<QString>(u"merchantTaxId");
    t.taxBreakdown = in.valueOr<QList<TaxLine>>(u"taxBreakdown", {});
    t.originalParsedFields = in.optional<ParsedFieldSnapshot>(u"originalParsedFields");
    t.pinnedFields = in.valueOr<QSet<QString>>(u"pinnedFields", {});
    t.rawOCRText = in.optional<QString>(u"rawOCRText");
    t.rawOCRTokens = in.optional<QList<OCRToken>>(u"rawOCRTokens");
    t.potentialDuplicateOf = in.optional<QString>(u"potentialDuplicateOf");
    t.parsedConfidence = in.optional<QMap<QString, double>>(u"parsedConfidence");
    t.fmNeedsAttention = in.valueOr<bool>(u"fmNeedsAttention", false);
    return t;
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
