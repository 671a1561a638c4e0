/*
 * Defines the field set for receipts and converts a schema to and from JSON. A schema is an
 * ordered list of fields plus stop labels, and lookups scan that list in order.
 */
#include "nelka/NelkaSchema.h"

#include "nelka/NelkaJson.h"

namespace nelka {

namespace {

// Converts the UTF-8 hint literals to QStrings and fills the remaining NelkaField members, passing
// false for both flags.
NelkaField make(const char *name, NelkaFieldType type, NelkaFieldRole role,
                std::initializer_list<const char *> hints, std::optional<QStringList> sumOf = std::nullopt)
{
    QStringList list;
    for (const char *h : hints)
        list.append(QString::fromUtf8(h));
    return NelkaField{QString::fromUtf8(name), type, list, role, false, std::move(sumOf), false};
}

} // namespace

// Some hints appear in more than one field: cash, card, visa and mastercard are hints for both
// tender and paymentMethod, and state and city are hints for their own tax fields. The tax field
// alone lists sumOf, naming the three component tax fields.
NelkaSchema NelkaSchema::receipts()
{
    using T = NelkaFieldType;
    using R = NelkaFieldRole;
    NelkaSchema s;
    s.fields = {
        make("total", T::money, R::totals, {"total", "amount due", "balance due", "grand total", "amount"}),
        make("subtotal", T::money, R::totals, {"subtotal", "sub total", "pre-tax", "net", "merchandise"}),
        make(
            "tax", T::money, R::totals, {"tax", "sales tax", "vat", "gst", "hst"},
            QStringList{QStringLiteral("stateTax"), QStringLiteral("cityTax"), QStringLiteral("federalTax")}),
        make("stateTax", T::money, R::totals, {"state tax", "state"}),
        make("cityTax", T::money, R::totals, {"city tax", "city", "local tax", "county tax"}),
        make("federalTax", T::money, R::totals, {"federal tax", "federal", "excise"}),
        make("tender", T::money, R::footer,
             {"cash", "card", "tendered", "amount paid", "payment", "visa", "mastercard"}),
        make("change", T::money, R::footer, {"change", "change due", "cash back"}),
        make("discount", T::money, R::totals, {"discount", "savings", "coupon", "promo"}),
        make("tip", T::money, R::totals, {"tip", "gratuity", "service charge"}),
        make("merchant", T::text, R::header, {"store", "merchant"}),
        make("address", T::address, R::header, {"street", "avenue", "road", "suite", "address"}),
        make("phone", T::phone, R::header, {"tel", "phone", "ph"}),
        make("email", T::email, R::footer, {"email", "e-mail"}),
        make("website", T::url, R::footer, {"www", "web", "site", "visit"}),
        make("taxId", T::id, R::header, {"tax id", "vat no", "gst no", "abn", "ein", "tax number"}),
        make("date", T::date, R::header, {"date", "transaction date"}),
        make("dueDate", T::date, R::any, {"due", "due date", "payment due", "pay by"}),
        make("receiptNumber", T::id, R::any,
             {"receipt", "order", "transaction", "ref", "confirmation", "auth"}),
        make("invoiceNumber", T::id, R::any, {"invoice", "inv", "invoice no", "invoice number", "bill"}),
        make("paymentMethod", T::text, R::footer,
             {"visa", "mastercard", "amex", "discover", "debit", "credit", "cash", "paypal", "card",
              "apple pay", "google pay", "gift card", "ebt", "check", "tap"}),
    };
    return s;
}

// A linear scan in which the first field with the name wins, so a duplicate name later in the list
// is never returned.
std::optional<NelkaField> NelkaSchema::field(const QString &name) const
{
    for (const NelkaField &f : fields) {
        if (f.name == name)
            return f;
    }
    return std::nullopt;
}

QStringList NelkaSchema::fieldNames() const
{
    QStringList out;
    out.reserve(fields.size());
    for (const NelkaField &f : fields)
        out.append(f.name);
    return out;
}

QList<NelkaField> NelkaSchema::fieldsOfType(NelkaFieldType type) const
{
    QList<NelkaField> out;
    for (const NelkaField &f : fields) {
        if (f.type == type)
            out.append(f);
    }
    return out;
}

QJsonObject NelkaSchema::toJson() const
{
    QJsonArray array;
    for (const NelkaField &f : fields)
        array.append(f.toJson());
    return QJsonObject{{QStringLiteral("fields"), array},
                       {QStringLiteral("stopLabels"), jsonStringArray(stopLabels)}};
}

// Each element's position, such as fields[2], is passed along so that a problem in an element can
// be reported with where it sits in the array.
NelkaSchema NelkaSchema::fromJson(const QJsonObject &object)
{
    const JsonReader r(object);
    NelkaSchema s;
    const QJsonArray array = r.array(QStringLiteral("fields"));
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = QStringLiteral("fields[%1]").arg(i);
        s.fields.append(NelkaField::fromJson(jsonObjectElement(array.at(i), path), path));
    }
    s.stopLabels = r.stringList(QStringLiteral("stopLabels"));
    return s;
}

} // namespace nelka
