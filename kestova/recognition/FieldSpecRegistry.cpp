#include "kestova/recognition/FieldSpecRegistry.h"

#include "kestova/model/RawValueTable.h"
#include "kestova/recognition/RegionalTables.h"

using namespace Qt::StringLiterals;

namespace kestova::FieldSpecRegistry {

namespace {

using ReceiptFieldMapper::TermWeight;
using ReceiptFieldMapper::TermWeights;

TermWeight tw(const char *term, double weight)
{
    return {QString::fromUtf8(term), weight};
}

QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

FieldSpec make(const char *field, ValueType type, TermWeights lexicon, QStringList vetoes,
               QMap<QString, double> priors, QStringList constraints)
{
    return FieldSpec{QString::fromUtf8(field),
                     std::move(lexicon),
                     std::move(vetoes),
                     type,
                     std::move(priors),
                     std::move(constraints),
                     true};
}

} // namespace

constexpr auto valueTypeTexts = rawValueTable<ValueType>({
    {ValueType::money, u"money"},
    {ValueType::date, u"date"},
    {ValueType::id, u"id"},
    {ValueType::text, u"text"},
    {ValueType::qty, u"qty"},
    {ValueType::percent, u"percent"},
});

QString rawValue(ValueType type)
{
    return valueTypeTexts.text(type);
}

const QList<FieldSpec> &specs()
{
    static const QList<FieldSpec> table{
        make("amount", ValueType::money, ReceiptFieldMapper::defaultTotalTerms(),
             words({"subtotal",   "sub total",    "sub-total",     "item total", "items total", "line total",
                    "total tax",  "tax total",    "discount",      "tender",     "change",      "taxable",
                    "savings",    "total number", "total tickets", "partial",    "cash back",   "total debit",
                    "unit price", "tip",          "gratuity"}),
             {{u"totals"_s, 0.5}}, words({"subtotal+tax=total"})),
        make("subtotal", ValueType::money, ReceiptFieldMapper::defaultSubtotalTerms(),
             words({"total due", "grand total", "order total", "taxable"}), {{u"totals"_s, 0.5}},
             words({"subtotal+tax=total", "sum(lineTotals)≈subtotal"})),
        make("taxAmount", ValueType::money, ReceiptFieldMapper::defaultTaxTerms(),
             words({"taxable", "tax id", "tax rate", "before tax", "after tax", "pre-tax", "pretax",
                    "tax exempt", "tax-deduct", "total number"}),
             {{u"totals"_s, 0.5}}, words({"subtotal+tax=total"})),
        make("tender", ValueType::money,
             {tw("tender", 3.0), tw("cash tend", 3.0), tw("amount tendered", 3.0), tw("total tender", 3.0),
              tw("paid", 1.5)},
             words({"tax", "subtotal"}), {{u"totals"_s, 0.5}, {u"footer"_s, 0.2}}, words({"tender>=total"})),
        make("change", ValueType::money, {tw("change due", 3.0), tw("change", 2.5)},
             words({"exchange", "changed"}), {{u"totals"_s, 0.5}, {u"footer"_s, 0.2}},
             words({"change=tender-total"})),
        make("discount", ValueType::money,
             {tw("total discount", 3.0), tw("discount", 2.5), tw("instant savings", 3.0), tw("savings", 1.5),
              tw("markdown", 2.0), tw("coupon", 2.0)},
             {}, {{u"items"_s, 0.2}, {u"totals"_s, 0.5}}, {}),
        make("tip", ValueType::money, {tw("tip", 3.0), tw("gratuity", 3.0)}, words({"tips are", "tip line"}),
             {{u"totals"_s, 0.5}, {u"footer"_s, 0.3}}, words({"tip<=0.5*total"})),
        make("cityTax", ValueType::money,
             {tw("city tax", 3.0), tw("local tax", 3.0), tw("municipal tax", 3.0), tw("county tax", 3.0)}, {},
             {{u"totals"_s, 0.5}}, {}),
        make("stateTax", ValueType::money,
             {tw("state sales tax", 3.0), tw("state tax", 3.0), tw("provincial tax", 3.0)}, {},
             {{u"totals"_s, 0.5}}, {}),
        make("federalTax", ValueType::money,
             {tw("federal tax", 3.0), tw("federal excise", 3.0), tw("excise tax", 3.0)}, {},
             {{u"totals"_s, 0.5}}, {}),
        make("date", ValueType::date,
             {tw("transaction date", 3.0), tw("date paid", 3.0), tw("order date", 3.0), tw("date", 1.0)},
             words({"due date", "expires"}), {{u"header"_s, 0.3}}, {}),
        make("invoiceNumber", ValueType::id,
             {tw("invoice number", 3.0), tw("invoice no", 3.0), tw("invoice #", 3.0), tw("inv", 2.0),
              tw("invoice", 1.5), tw("#", 1.0)},
             {}, {{u"header"_s, 0.3}}, {}),
        make("receiptNumber", ValueType::id, {tw("receipt", 3.0), tw("reference", 1.5)}, {},
             {{u"header"_s, 0.3}, {u"footer"_s, 0.2}}, {}),
        make("paymentMethod", ValueType::text,
             {tw("apple pay", 3.0), tw("google pay", 3.0), tw("paypal", 3.0), tw("venmo", 3.0),
              tw("zelle", 3.0), tw("wire transfer", 2.8), tw("wire payment", 2.8), tw("ach transfer", 2.8),
              tw("ach debit", 2.8), tw("paid by", 2.5), tw("credit card", 2.0), tw("debit card", 2.0),
              tw("cash tender", 1.5), tw("cash paid", 1.5), tw("paid in cash", 1.5), tw("change due", 1.5),
              tw("check", 1.4)},
             {}, {}, {}),
        make("merchant", ValueType::text, {},
             words({"grocery",         "produce",     "dairy",         "frozen",        "deli",
                    "bakery",          "meat",        "seafood",       "fresh meat",    "health and beauty",
                    "health & beauty", "beauty",      "kitchen",       "laundry",       "patio",
                    "apparel",         "electronics", "home decor",    "household",     "personal care",
                    "pharmacy",        "floral",      "soda pop",      "stationery",    "office supplies",
                    "beverages",       "snacks",      "self-checkout", "self checkout", "purchase details",
                    "charge detail"}),
             {{u"header"_s, 0.5}}, {}),
    };
    return table;
}

std::optional<FieldSpec> spec(const QString &field)
{
    for (const FieldSpec &s : specs()) {
        if (s.field == field)
            return s;
    }
    return std::nullopt;
}

} // namespace kestova::FieldSpecRegistry
