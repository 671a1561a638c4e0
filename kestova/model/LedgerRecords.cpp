// Stored forms of the smaller ledger records.
#include "kestova/model/AnalysisRun.h"

#include "kestova/model/Ids.h"
#include "kestova/model/ImportRecord.h"
#include "kestova/model/InvoiceAmounts.h"
#include "kestova/model/JsonFields.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/ParserAccuracySample.h"
#include "kestova/model/PendingDuplicate.h"
#include "kestova/model/Product.h"
#include "kestova/model/RawValueTable.h"
#include "kestova/model/Vendor.h"
#include "kestova/model/VendorCorrection.h"

#include <charconv>
#include <cmath>

namespace kestova {

// ---- ImportRecord

const JsonFields<ImportRecord> &ImportRecord::jsonFields()
{
    // The table is built on the first call and then shared by every later read; the language
    // guarantees a single initialization even when several threads make that first call at once.
    // Each key read here should also be written by writeJson, or a round trip through toJson and
    // fromJson drops it.
    static const JsonFields<ImportRecord> fields{
        jsonRequired<&ImportRecord::id>("id"),
        jsonRequired<&ImportRecord::name>("name"),
        jsonRequired<&ImportRecord::merchant>("merchant"),
        jsonRequired<&ImportRecord::amount>("amount"),
        jsonRequired<&ImportRecord::status>("status"),
        jsonRequired<&ImportRecord::time>("time"),
        jsonOptional<&ImportRecord::thumb>("thumb"),
        jsonOptional<&ImportRecord::storedPath>("storedPath"),
        jsonOptional<&ImportRecord::linkedTxnId>("linkedTxnId"),
        jsonOptional<&ImportRecord::linkedInvId>("linkedInvId"),
        jsonOptional<&ImportRecord::retryCount>("retryCount"),
        jsonOptional<&ImportRecord::failure>("failure"),
        // "progress" is deliberately not read.
    };
    return fields;
}

ImportRecord ImportRecord::fromJson(const QJsonObject &object, const JsonPath &path)
{
    // Every fromJson in this file hands the whole object and its path to its type's table, so
    // reading rules for a record live only in its jsonFields list.
    return jsonFields().read(object, path);
}

QJsonObject ImportRecord::toJson() const
{
    return JsonWriter::toObject(*this);
}

// Writes every key the table reads, plus "progress". Because fromJson does not read "progress", a
// record that is written and read back does not get its progress from the stored text.
void ImportRecord::writeJson(JsonWriter &out) const
{
    out.put("id", id);
    out.put("name", name);
    out.put("merchant", merchant);
    out.put("amount", amount);
    out.put("status", status);
    out.put("time", time);
    out.put("thumb", thumb);
    out.put("storedPath", storedPath);
    out.put("linkedTxnId", linkedTxnId);
    out.put("linkedInvId", linkedInvId);
    out.put("retryCount", retryCount);
    out.put("failure", failure);
    out.put("progress", progress);
}

// ---- PendingDuplicate

const JsonFields<PendingDuplicate> &PendingDuplicate::jsonFields()
{
    // The pending duplicate stores its own copy of the imported transaction under "txn", beside
    // the id of the transaction it duplicates. Only the invoice may be absent.
    static const JsonFields<PendingDuplicate> fields{
        jsonRequired<&PendingDuplicate::importId>("importId"),
        jsonRequired<&PendingDuplicate::txn>("txn"),
        jsonOptional<&PendingDuplicate::invoice>("invoice"),
        jsonRequired<&PendingDuplicate::duplicateOfTxnId>("duplicateOfTxnId"),
    };
    return fields;
}

PendingDuplicate PendingDuplicate::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject PendingDuplicate::toJson() const
{
    return JsonWriter::toObject(*this);
}

void PendingDuplicate::writeJson(JsonWriter &out) const
{
    out.put("importId", importId);
    out.put("txn", txn);
    out.put("invoice", invoice);
    out.put("duplicateOfTxnId", duplicateOfTxnId);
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

// rawValue, allCases and fromRawValue all go through this one table, so the written text and the
// parsed text cannot drift apart. Changing a text in the table means fromRawValue finds no kind
// for records saved with the old text.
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

const JsonFields<Product::Point> &Product::Point::jsonFields()
{
    // All three keys are required, so a point missing any one of them is not read through this
    // table.
    static const JsonFields<Product::Point> fields{
        jsonRequired<&Product::Point::ym>("ym"),
        jsonRequired<&Product::Point::units>("units"),
        jsonRequired<&Product::Point::gross>("gross"),
    };
    return fields;
}

Product::Point Product::Point::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Product::Point::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Product::Point::writeJson(JsonWriter &out) const
{
    out.put("ym", ym);
    out.put("units", units);
    out.put("gross", gross);
}

const JsonFields<Product> &Product::jsonFields()
{
    // Unlike import records, every product key is required, including the nested "series" list of
    // points.
    static const JsonFields<Product> fields{
        jsonRequired<&Product::id>("id"),
        jsonRequired<&Product::name>("name"),
        jsonRequired<&Product::sku>("sku"),
        jsonRequired<&Product::platform>("platform"),
        jsonRequired<&Product::kind>("kind"),
        jsonRequired<&Product::price>("price"),
        jsonRequired<&Product::commissionPct>("commissionPct"),
        jsonRequired<&Product::color>("color"),
        jsonRequired<&Product::series>("series"),
    };
    return fields;
}

Product Product::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Product::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Product::writeJson(JsonWriter &out) const
{
    out.put("id", id);
    out.put("name", name);
    out.put("sku", sku);
    out.put("platform", platform);
    out.put("kind", kind);
    out.put("price", price);
    out.put("commissionPct", commissionPct);
    out.put("color", color);
    out.put("series", series);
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

const JsonFields<Invoice::LineItem> &Invoice::LineItem::jsonFields()
{
    // The second argument runs on each line read and gives it a new id. The same stored line
    // therefore gets a different id on every load, so no line id should be kept across a save and
    // reload.
    static const JsonFields<Invoice::LineItem> fields{{
                                                          jsonRequired<&Invoice::LineItem::desc>("desc"),
                                                          jsonRequired<&Invoice::LineItem::qty>("qty"),
                                                          jsonRequired<&Invoice::LineItem::rate>("rate"),
                                                      },
                                                      // Line ids are not stored.
                                                      [](LineItem &li) { li.id = Ids::uuid(); }};
    return fields;
}

Invoice::LineItem Invoice::LineItem::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Invoice::LineItem::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Invoice::LineItem::writeJson(JsonWriter &out) const
{
    // No id is written, matching the table, which never reads one.
    out.put("desc", desc);
    out.put("qty", qty);
    out.put("rate", rate);
}

double InvoiceAmounts::roundHalfAway(double value)
{
    // Infinite and NaN values come back unchanged: there is nothing to round, and the text
    // snapping below would not help them.
    if (!std::isfinite(value))
        return value;
    // Fifteen significant digits are what a double holds faithfully: the
    // binary noise of a product such as 1.005 × 100 is cut off first.
    char text[64];
    // Example: 1.005 × 100 is 100.49999999999999 as a double. With 15 significant digits it prints
    // as "100.5", which parses back to exactly 100.5.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    double snapped = value;
    // If the number does not fit the buffer, snapped keeps the original value, and the rounding
    // below still happens, only without the snap.
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, snapped);
    // std::round takes halves away from zero, so 100.5 gives 101 and -2.5 gives -3. Without the
    // snap, 100.49999999999999 would round to 100.
    const double rounded = std::round(snapped);
    // For example, -0.4 rounds to -0.0, which compares equal to 0 and is replaced by +0.0.
    return rounded == 0 ? 0.0 : rounded; // never "-0.00"
}

double InvoiceAmounts::lineCents(const Invoice::LineItem &item)
{
    // Each line is rounded to whole cents on its own: qty 1 at rate 1.005 gives
    // 100.49999999999999, snapped to 100.5, so 101 cents.
    return roundHalfAway(item.qty * item.rate * 100.0);
}

double InvoiceAmounts::subtotalCents(const Invoice &invoice)
{
    // The subtotal sums lines that are already rounded, so it stays a whole number of cents. Two
    // lines of qty 1 at 1.005 give 202 cents, not the 201 that rounding 2.01 × 100 once would
    // give.
    double cents = 0;
    for (const Invoice::LineItem &item : invoice.items)
        cents += lineCents(item);
    return cents;
}

double InvoiceAmounts::taxCents(const Invoice &invoice)
{
    // Tax is rounded once, on the whole subtotal, with taxRate read as a percentage. A subtotal of
    // 1999 cents at 8.25 gives 164.9175, so 165 cents.
    return roundHalfAway(subtotalCents(invoice) * invoice.taxRate / 100.0);
}

double InvoiceAmounts::totalCents(const Invoice &invoice)
{
    // Both parts are whole cents, so the total is too: 1999 + 165 = 2164. The subtotal is computed
    // twice here, once directly and once inside taxCents.
    return subtotalCents(invoice) + taxCents(invoice);
}

// In whole cents: see InvoiceAmounts.
double Invoice::total() const
{
    // All the arithmetic stays in cents, and the division happens only at the end: 2164 cents
    // gives 21.64.
    return InvoiceAmounts::totalCents(*this) / 100.0;
}

const JsonFields<Invoice> &Invoice::jsonFields()
{
    // The dueDate fallback copies issueDate, so an invoice stored without a due date becomes due
    // on its issue date. Items, tax rate, note and paid date may all be absent.
    static const JsonFields<Invoice> fields{
        jsonRequired<&Invoice::id>("id"),
        jsonRequired<&Invoice::number>("number"),
        jsonRequired<&Invoice::client>("client"),
        jsonOptional<&Invoice::email>("email"),
        jsonRequired<&Invoice::issueDate>("issueDate"),
        jsonOptional<&Invoice::dueDate>("dueDate", [](Invoice &inv) { inv.dueDate = inv.issueDate; }),
        jsonRequired<&Invoice::status>("status"),
        jsonOptional<&Invoice::paidDate>("paidDate"),
        jsonOptional<&Invoice::taxRate>("taxRate"),
        jsonOptional<&Invoice::note>("note"),
        jsonOptional<&Invoice::items>("items"),
        jsonOptional<&Invoice::purchaseTxnId>("purchaseTxnId"),
    };
    return fields;
}

Invoice Invoice::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Invoice::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Invoice::writeJson(JsonWriter &out) const
{
    // dueDate is always written, even when it equals issueDate, so after one save the fallback in
    // the table no longer applies to this invoice.
    out.put("id", id);
    out.put("number", number);
    out.put("client", client);
    out.put("email", email);
    out.put("issueDate", issueDate);
    out.put("dueDate", dueDate);
    out.put("status", status);
    out.put("paidDate", paidDate);
    out.put("taxRate", taxRate);
    out.put("note", note);
    out.put("items", items);
    out.put("purchaseTxnId", purchaseTxnId);
}

// ---- Vendors

constexpr auto vendorVendorTypeTexts = rawValueTable<Vendor::VendorType>({
    {Vendor::VendorType::Vendor, u"Vendor"},
    {Vendor::VendorType::Contractor, u"Contractor"},
    {Vendor::VendorType::Client, u"Client"},
    {Vendor::VendorType::Subscription, u"Subscription"},
    {Vendor::VendorType::Other, u"Other"},
});

// As with products, the table text is what is stored, so the texts must stay fixed for saved
// vendors to keep parsing.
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

const JsonFields<VendorFieldSnapshot> &VendorFieldSnapshot::jsonFields()
{
    // All five keys are required, so a snapshot must carry every one of them to be read.
    static const JsonFields<VendorFieldSnapshot> fields{
        jsonRequired<&VendorFieldSnapshot::name>("name"),
        jsonRequired<&VendorFieldSnapshot::email>("email"),
        jsonRequired<&VendorFieldSnapshot::phone>("phone"),
        jsonRequired<&VendorFieldSnapshot::address>("address"),
        jsonRequired<&VendorFieldSnapshot::website>("website"),
    };
    return fields;
}

VendorFieldSnapshot VendorFieldSnapshot::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject VendorFieldSnapshot::toJson() const
{
    return JsonWriter::toObject(*this);
}

void VendorFieldSnapshot::writeJson(JsonWriter &out) const
{
    out.put("name", name);
    out.put("email", email);
    out.put("phone", phone);
    out.put("address", address);
    out.put("website", website);
}

// A card's optional key read into its details.
template <auto M, class Source> void readVendorDetail(Vendor &card, Source &value, const JsonPath &path)
{
    using Value = typename json_detail::Stored<typename json_detail::MemberOf<decltype(M)>::Value>::type;
    (*card.details).*M = JsonCodec<Value>::read(value, path);
}

// This field is built by hand rather than through jsonRequired or jsonOptional, because its member
// belongs to VendorDetails, not to Vendor. Both readers come from readVendorDetail, one for each
// kind of source value, and both write through card.details.
template <auto M> JsonField<Vendor> vendorDetail(std::string_view key)
{
    return {key,    false, false, &readVendorDetail<M, JsonTreeValue>, &readVendorDetail<M, JsonTextValue>,
            nullptr};
}

const JsonFields<Vendor> &Vendor::jsonFields()
{
    // Detail keys sit among the card's own keys in the order they are written. Reading any of them
    // writes through details, so the Vendor being filled must already have its details object.
    static const JsonFields<Vendor> fields{
        jsonRequired<&Vendor::id>("id"),
        vendorDetail<&VendorDetails::internalId>("internalId"),
        jsonRequired<&Vendor::name>("name"),
        jsonOptional<&Vendor::type>("type"),
        vendorDetail<&VendorDetails::email>("email"),
        vendorDetail<&VendorDetails::phone>("phone"),
        vendorDetail<&VendorDetails::address>("address"),
        vendorDetail<&VendorDetails::website>("website"),
        vendorDetail<&VendorDetails::notes>("notes"),
        vendorDetail<&VendorDetails::originalParsedFields>("originalParsedFields"),
        vendorDetail<&VendorDetails::sourceTxId>("sourceTxId"),
    };
    return fields;
}

Vendor Vendor::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Vendor::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Vendor::writeJson(JsonWriter &out) const
{
    // Every detail is read through details, which must refer to an object here, just as it must
    // while reading. The keys go out in the same order as the table lists them.
    const VendorDetails &more = *details;
    out.put("id", id);
    out.put("internalId", more.internalId);
    out.put("name", name);
    out.put("type", type);
    out.put("email", more.email);
    out.put("phone", more.phone);
    out.put("address", more.address);
    out.put("website", more.website);
    out.put("notes", more.notes);
    out.put("originalParsedFields", more.originalParsedFields);
    out.put("sourceTxId", more.sourceTxId);
}

const JsonFields<VendorCorrection> &VendorCorrection::jsonFields()
{
    // Only the id, the vendor id, the creation time and both field sets are required. The source
    // transaction, confidence and the two later times may be missing from older or unconfirmed
    // corrections.
    static const JsonFields<VendorCorrection> fields{
        jsonRequired<&VendorCorrection::id>("id"),
        jsonRequired<&VendorCorrection::vendorId>("vendorId"),
        jsonOptional<&VendorCorrection::sourceTxId>("sourceTxId"),
        jsonRequired<&VendorCorrection::createdAt>("createdAt"),
        jsonRequired<&VendorCorrection::original>("original"),
        jsonRequired<&VendorCorrection::corrected>("corrected"),
        jsonOptional<&VendorCorrection::confidence>("confidence"),
        jsonOptional<&VendorCorrection::confirmedAt>("confirmedAt"),
        jsonOptional<&VendorCorrection::lastValidatedAt>("lastValidatedAt"),
    };
    return fields;
}

VendorCorrection VendorCorrection::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject VendorCorrection::toJson() const
{
    return JsonWriter::toObject(*this);
}

void VendorCorrection::writeJson(JsonWriter &out) const
{
    out.put("id", id);
    out.put("vendorId", vendorId);
    out.put("sourceTxId", sourceTxId);
    out.put("createdAt", createdAt);
    out.put("original", original);
    out.put("corrected", corrected);
    out.put("confidence", confidence);
    out.put("confirmedAt", confirmedAt);
    out.put("lastValidatedAt", lastValidatedAt);
}

// ---- Analysis and accuracy

constexpr auto insightTagTexts = rawValueTable<Insight::Tag>({
    {Insight::Tag::Opportunity, u"Opportunity"},
    {Insight::Tag::Watch, u"Watch"},
    {Insight::Tag::HeadsUp, u"Heads-up"},
});

// The stored text "Heads-up" differs from the case name HeadsUp: saved runs depend on the table
// text, not on the enum spelling.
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

const JsonFields<Insight> &Insight::jsonFields()
{
    // As with invoice lines, each insight gets a fresh id on every read and writeJson never stores
    // one, so an insight id from one load does not match the next.
    static const JsonFields<Insight> fields{{
                                                jsonRequired<&Insight::tag>("tag"),
                                                jsonRequired<&Insight::title>("title"),
                                                jsonRequired<&Insight::body>("body"),
                                                jsonRequired<&Insight::impact>("impact"),
                                                jsonRequired<&Insight::action>("action"),
                                            },
                                            // Card ids are not stored.
                                            [](Insight &i) { i.id = Ids::uuid(); }};
    return fields;
}

Insight Insight::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Insight::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Insight::writeJson(JsonWriter &out) const
{
    out.put("tag", tag);
    out.put("title", title);
    out.put("body", body);
    out.put("impact", impact);
    out.put("action", action);
}

const JsonFields<ReceiptChange::FieldChange> &ReceiptChange::FieldChange::jsonFields()
{
    static const JsonFields<ReceiptChange::FieldChange> fields{
        jsonRequired<&ReceiptChange::FieldChange::field>("field"),
        jsonRequired<&ReceiptChange::FieldChange::oldValue>("oldValue"),
        jsonRequired<&ReceiptChange::FieldChange::newValue>("newValue"),
    };
    return fields;
}

ReceiptChange::FieldChange ReceiptChange::FieldChange::fromJson(const QJsonObject &object,
                                                                const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject ReceiptChange::FieldChange::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ReceiptChange::FieldChange::writeJson(JsonWriter &out) const
{
    out.put("field", field);
    out.put("oldValue", oldValue);
    out.put("newValue", newValue);
}

const JsonFields<ReceiptChange> &ReceiptChange::jsonFields()
{
    // Within a single receipt change every key is required, fieldChanges included. Only the run's
    // whole list of receipt changes is read leniently.
    static const JsonFields<ReceiptChange> fields{
        jsonRequired<&ReceiptChange::id>("id"),
        jsonRequired<&ReceiptChange::merchant>("merchant"),
        jsonRequired<&ReceiptChange::fieldChanges>("fieldChanges"),
    };
    return fields;
}

ReceiptChange ReceiptChange::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject ReceiptChange::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ReceiptChange::writeJson(JsonWriter &out) const
{
    out.put("id", id);
    out.put("merchant", merchant);
    out.put("fieldChanges", fieldChanges);
}

const JsonFields<AnalysisRun> &AnalysisRun::jsonFields()
{
    // Insights are required, and each one gets a new id when read, so the same run loaded twice
    // has different insight ids.
    static const JsonFields<AnalysisRun> fields{
        jsonRequired<&AnalysisRun::id>("id"),
        jsonRequired<&AnalysisRun::date>("date"),
        jsonRequired<&AnalysisRun::insights>("insights"),
        jsonRequired<&AnalysisRun::receiptsEnriched>("receiptsEnriched"),
        // A damaged change list costs only the list.
        jsonLenient<&AnalysisRun::receiptChanges>("receiptChanges"),
    };
    return fields;
}

AnalysisRun AnalysisRun::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject AnalysisRun::toJson() const
{
    return JsonWriter::toObject(*this);
}

void AnalysisRun::writeJson(JsonWriter &out) const
{
    out.put("id", id);
    out.put("date", date);
    out.put("insights", insights);
    out.put("receiptsEnriched", receiptsEnriched);
    // The change list is written in full; only reading treats it leniently.
    out.put("receiptChanges", receiptChanges);
}

const JsonFields<ParserAccuracySample> &ParserAccuracySample::jsonFields()
{
    // A sample has no id of its own. Its date and both counts are required, and nothing here
    // checks one count against the other.
    static const JsonFields<ParserAccuracySample> fields{
        jsonRequired<&ParserAccuracySample::date>("date"),
        jsonRequired<&ParserAccuracySample::fieldsPresented>("fieldsPresented"),
        jsonRequired<&ParserAccuracySample::fieldsCorrected>("fieldsCorrected"),
    };
    return fields;
}

ParserAccuracySample ParserAccuracySample::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject ParserAccuracySample::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ParserAccuracySample::writeJson(JsonWriter &out) const
{
    out.put("date", date);
    out.put("fieldsPresented", fieldsPresented);
    out.put("fieldsCorrected", fieldsCorrected);
}

} // namespace kestova
