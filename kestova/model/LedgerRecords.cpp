// Stored forms of the smaller ledger records.
#include "kestova/model/AnalysisRun.h"

#include "kestova/model/Ids.h"
#include "kestova/model/ImportRecord.h"
#include "kestova/model/JsonReader.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/ParserAccuracySample.h"
#include "kestova/model/PendingDuplicate.h"
#include "kestova/model/Product.h"
#include "kestova/model/RawValueTable.h"
#include "kestova/model/Vendor.h"
#include "kestova/model/VendorCorrection.h"

namespace kestova {

// ---- ImportRecord

ImportRecord ImportRecord::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    ImportRecord r;
    r.id = in.require<QString>(u"id");
    r.name = in.require<QString>(u"name");
    r.merchant = in.require<QString>(u"merchant");
    r.amount = in.require<QString>(u"amount");
    r.status = in.require<QString>(u"status");
    r.time = in.require<QString>(u"time");
    r.thumb = in.optional<QString>(u"thumb");
    r.storedPath = in.optional<QString>(u"storedPath");
    r.linkedTxnId = in.optional<QString>(u"linkedTxnId");
    r.linkedInvId = in.optional<QString>(u"linkedInvId");
    r.retryCount = in.valueOr<qint64>(u"retryCount", 0);
    // "progress" is deliberately not read.
    return r;
}

QJsonObject ImportRecord::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ImportRecord::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"name", name);
    out.put(u"merchant", merchant);
    out.put(u"amount", amount);
    out.put(u"status", status);
    out.put(u"time", time);
    out.put(u"thumb", thumb);
    out.put(u"storedPath", storedPath);
    out.put(u"linkedTxnId", linkedTxnId);
    out.put(u"linkedInvId", linkedInvId);
    out.put(u"retryCount", retryCount);
    out.put(u"progress", progress);
}

// ---- PendingDuplicate

PendingDuplicate PendingDuplicate::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    PendingDuplicate d;
    d.importId = in.require<QString>(u"importId");
    d.txn = in.require<Transaction>(u"txn");
    d.invoice = in.optional<Invoice>(u"invoice");
    d.duplicateOfTxnId = in.require<QString>(u"duplicateOfTxnId");
    return d;
}

QJsonObject PendingDuplicate::toJson() const
{
    return JsonWriter::toObject(*this);
}

void PendingDuplicate::writeJson(JsonWriter &out) const
{
    out.put(u"importId", importId);
    out.put(u"txn", txn);
    out.put(u"invoice", invoice);
    out.put(u"duplicateOfTxnId", duplicateOfTxnId);
}

// ---- Product

constexpr auto productKindTexts = rawValueTable<Product::Kind>({
    {Product::Kind::PaidApp, u"Paid app"},
    {Product::Kind::Subscription, u"Subscription"},
    {Product::Kind::InAppPurchase, u"In-app purchase"},
    {Product::Kind::PhysicalProduct, u"Physical product"},
    {Product::Kind::Service, u"Service"},
    {Product::Kind::Other, u"Other"},
});

QString rawValue(Product::Kind kind)
{
    return productKindTexts.text(kind);
}

template <> QList<Product::Kind> allCases<Product::Kind>()
{
    return productKindTexts.cases();
}

template <> std::optional<Product::Kind> fromRawValue<Product::Kind>(QStringView text)
{
    return productKindTexts.find(text);
}

Product::Point Product::Point::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    Point p;
    p.ym = in.require<QString>(u"ym");
    p.units = in.require<qint64>(u"units");
    p.gross = in.require<double>(u"gross");
    return p;
}

QJsonObject Product::Point::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Product::Point::writeJson(JsonWriter &out) const
{
    out.put(u"ym", ym);
    out.put(u"units", units);
    out.put(u"gross", gross);
}

Product Product::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    Product p;
    p.id = in.require<QString>(u"id");
    p.name = in.require<QString>(u"name");
    p.sku = in.require<QString>(u"sku");
    p.platform = in.require<QString>(u"platform");
    p.kind = in.require<Kind>(u"kind");
    p.price = in.require<double>(u"price");
    p.commissionPct = in.require<double>(u"commissionPct");
    p.color = in.require<QString>(u"color");
    p.series = in.require<QList<Point>>(u"series");
    return p;
}

QJsonObject Product::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Product::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"name", name);
    out.put(u"sku", sku);
    out.put(u"platform", platform);
    out.put(u"kind", kind);
    out.put(u"price", price);
    out.put(u"commissionPct", commissionPct);
    out.put(u"color", color);
    out.put(u"series", series);
}

// ---- Invoice

constexpr auto invoiceStatusTexts = rawValueTable<Invoice::Status>({
    {Invoice::Status::Draft, u"Draft"},
    {Invoice::Status::Sent, u"Sent"},
    {Invoice::Status::Paid, u"Paid"},
    {Invoice::Status::Overdue, u"Overdue"},
});

QString rawValue(Invoice::Status status)
{
    return invoiceStatusTexts.text(status);
}

template <> QList<Invoice::Status> allCases<Invoice::Status>()
{
    return invoiceStatusTexts.cases();
}

template <> std::optional<Invoice::Status> fromRawValue<Invoice::Status>(QStringView text)
{
    return invoiceStatusTexts.find(text);
}

Invoice::LineItem Invoice::LineItem::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    LineItem li;
    li.desc = in.require<QString>(u"desc");
    li.qty = in.require<double>(u"qty");
    li.rate = in.require<double>(u"rate");
    li.id = Ids::uuid();
    return li;
}

QJsonObject Invoice::LineItem::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Invoice::LineItem::writeJson(JsonWriter &out) const
{
    out.put(u"desc", desc);
    out.put(u"qty", qty);
    out.put(u"rate", rate);
}

double Invoice::total() const
{
    double sum = 0;
    for (const LineItem &item : items)
        sum += item.qty * item.rate;
    return sum * (taxRate / 100.0 + 1.0);
}

Invoice Invoice::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    Invoice inv;
    inv.id = in.require<QString>(u"id");
    inv.number = in.require<QString>(u"number");
    inv.client = in.require<QString>(u"client");
    inv.email = in.valueOr<QString>(u"email", {});
    inv.issueDate = in.require<QString>(u"issueDate");
    inv.dueDate = in.valueOr<QString>(u"dueDate", inv.issueDate);
    inv.status = in.require<Status>(u"status");
    inv.paidDate = in.optional<QString>(u"paidDate");
    inv.taxRate = in.valueOr<double>(u"taxRate", 0);
    inv.note = in.valueOr<QString>(u"note", {});
    inv.items = in.valueOr<QList<LineItem>>(u"items", {});
    return inv;
}

QJsonObject Invoice::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Invoice::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"number", number);
    out.put(u"client", client);
    out.put(u"email", email);
    out.put(u"issueDate", issueDate);
    out.put(u"dueDate", dueDate);
    out.put(u"status", status);
    out.put(u"paidDate", paidDate);
    out.put(u"taxRate", taxRate);
    out.put(u"note", note);
    out.put(u"items", items);
}

// ---- Vendors

constexpr auto vendorVendorTypeTexts = rawValueTable<Vendor::VendorType>({
    {Vendor::VendorType::Vendor, u"Vendor"},
    {Vendor::VendorType::Contractor, u"Contractor"},
    {Vendor::VendorType::Client, u"Client"},
    {Vendor::VendorType::Subscription, u"Subscription"},
    {Vendor::VendorType::Other, u"Other"},
});

QString rawValue(Vendor::VendorType type)
{
    return vendorVendorTypeTexts.text(type);
}

template <> QList<Vendor::VendorType> allCases<Vendor::VendorType>()
{
    return vendorVendorTypeTexts.cases();
}

template <> std::optional<Vendor::VendorType> fromRawValue<Vendor::VendorType>(QStringView text)
{
    return vendorVendorTypeTexts.find(text);
}

VendorFieldSnapshot VendorFieldSnapshot::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    VendorFieldSnapshot s;
    s.name = in.require<QString>(u"name");
    s.email = in.require<QString>(u"email");
    s.phone = in.require<QString>(u"phone");
    s.address = in.require<QString>(u"address");
    s.website = in.require<QString>(u"website");
    return s;
}

QJsonObject VendorFieldSnapshot::toJson() const
{
    return JsonWriter::toObject(*this);
}

void VendorFieldSnapshot::writeJson(JsonWriter &out) const
{
    out.put(u"name", name);
    out.put(u"email", email);
    out.put(u"phone", phone);
    out.put(u"address", address);
    out.put(u"website", website);
}

Vendor Vendor::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    Vendor v;
    v.id = in.require<QString>(u"id");
    v.internalId = in.valueOr<QString>(u"internalId", {});
    v.name = in.require<QString>(u"name");
    v.type = in.valueOr<VendorType>(u"type", VendorType::Vendor);
    v.email = in.valueOr<QString>(u"email", {});
    v.phone = in.valueOr<QString>(u"phone", {});
    v.address = in.valueOr<QString>(u"address", {});
    v.website = in.valueOr<QString>(u"website", {});
    v.notes = in.valueOr<QString>(u"notes", {});
    v.originalParsedFields = in.optional<VendorFieldSnapshot>(u"originalParsedFields");
    v.sourceTxId = in.optional<QString>(u"sourceTxId");
    return v;
}

QJsonObject Vendor::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Vendor::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"internalId", internalId);
    out.put(u"name", name);
    out.put(u"type", type);
    out.put(u"email", email);
    out.put(u"phone", phone);
    out.put(u"address", address);
    out.put(u"website", website);
    out.put(u"notes", notes);
    out.put(u"originalParsedFields", originalParsedFields);
    out.put(u"sourceTxId", sourceTxId);
}

VendorCorrection VendorCorrection::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    VendorCorrection c;
    c.id = in.require<QString>(u"id");
    c.vendorId = in.require<QString>(u"vendorId");
    c.sourceTxId = in.valueOr<QString>(u"sourceTxId", {});
    c.createdAt = in.require<double>(u"createdAt");
    c.original = in.require<VendorFieldSnapshot>(u"original");
    c.corrected = in.require<VendorFieldSnapshot>(u"corrected");
    c.confidence = in.valueOr<qint64>(u"confidence", 0);
    c.confirmedAt = in.optional<double>(u"confirmedAt");
    c.lastValidatedAt = in.optional<double>(u"lastValidatedAt");
    return c;
}

QJsonObject VendorCorrection::toJson() const
{
    return JsonWriter::toObject(*this);
}

void VendorCorrection::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"vendorId", vendorId);
    out.put(u"sourceTxId", sourceTxId);
    out.put(u"createdAt", createdAt);
    out.put(u"original", original);
    out.put(u"corrected", corrected);
    out.put(u"confidence", confidence);
    out.put(u"confirmedAt", confirmedAt);
    out.put(u"lastValidatedAt", lastValidatedAt);
}

// ---- Analysis and accuracy

constexpr auto insightTagTexts = rawValueTable<Insight::Tag>({
    {Insight::Tag::Opportunity, u"Opportunity"},
    {Insight::Tag::Watch, u"Watch"},
    {Insight::Tag::HeadsUp, u"Heads-up"},
});

QString rawValue(Insight::Tag tag)
{
    return insightTagTexts.text(tag);
}

template <> QList<Insight::Tag> allCases<Insight::Tag>()
{
    return insightTagTexts.cases();
}

template <> std::optional<Insight::Tag> fromRawValue<Insight::Tag>(QStringView text)
{
    return insightTagTexts.find(text);
}

Insight Insight::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    Insight i;
    i.tag = in.require<Tag>(u"tag");
    i.title = in.require<QString>(u"title");
    i.body = in.require<QString>(u"body");
    i.impact = in.require<QString>(u"impact");
    i.action = in.require<QString>(u"action");
    i.id = Ids::uuid();
    return i;
}

QJsonObject Insight::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Insight::writeJson(JsonWriter &out) const
{
    out.put(u"tag", tag);
    out.put(u"title", title);
    out.put(u"body", body);
    out.put(u"impact", impact);
    out.put(u"action", action);
}

ReceiptChange::FieldChange ReceiptChange::FieldChange::fromJson(const QJsonObject &object,
                                                                const JsonPath &path)
{
    const JsonReader in(object, path);
    FieldChange c;
    c.field = in.require<QString>(u"field");
    c.oldValue = in.require<QString>(u"oldValue");
    c.newValue = in.require<QString>(u"newValue");
    return c;
}

QJsonObject ReceiptChange::FieldChange::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ReceiptChange::FieldChange::writeJson(JsonWriter &out) const
{
    out.put(u"field", field);
    out.put(u"oldValue", oldValue);
    out.put(u"newValue", newValue);
}

ReceiptChange ReceiptChange::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    ReceiptChange c;
    c.id = in.require<QString>(u"id");
    c.merchant = in.require<QString>(u"merchant");
    c.fieldChanges = in.require<QList<FieldChange>>(u"fieldChanges");
    return c;
}

QJsonObject ReceiptChange::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ReceiptChange::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"merchant", merchant);
    out.put(u"fieldChanges", fieldChanges);
}

AnalysisRun AnalysisRun::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    AnalysisRun run;
    run.id = in.require<QString>(u"id");
    run.date = in.require<double>(u"date");
    run.insights = in.require<QList<Insight>>(u"insights");
    run.receiptsEnriched = in.require<qint64>(u"receiptsEnriched");
    try {
        run.receiptChanges = in.valueOr<QList<ReceiptChange>>(u"receiptChanges", {});
    } catch (const JsonError &) {
        // A damaged change list costs only the list.
        run.receiptChanges.clear();
    }
    return run;
}

QJsonObject AnalysisRun::toJson() const
{
    return JsonWriter::toObject(*this);
}

void AnalysisRun::writeJson(JsonWriter &out) const
{
    out.put(u"id", id);
    out.put(u"date", date);
    out.put(u"insights", insights);
    out.put(u"receiptsEnriched", receiptsEnriched);
    out.put(u"receiptChanges", receiptChanges);
}

ParserAccuracySample ParserAccuracySample::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    ParserAccuracySample s;
    s.date = in.require<double>(u"date");
    s.fieldsPresented = in.require<qint64>(u"fieldsPresented");
    s.fieldsCorrected = in.require<qint64>(u"fieldsCorrected");
    return s;
}

QJsonObject ParserAccuracySample::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ParserAccuracySample::writeJson(JsonWriter &out) const
{
    out.put(u"date", date);
    out.put(u"fieldsPresented", fieldsPresented);
    out.put(u"fieldsCorrected", fieldsCorrected);
}

} // namespace kestova
