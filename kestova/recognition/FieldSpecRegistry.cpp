/*
 * Builds the fixed catalogue of receipt fields that recognition looks up by name, and turns each
 * value type into its text form. Each entry carries a field name, a value type, weighted terms,
 * veto words, weights keyed by receipt section ("header", "items", "totals", "footer") and
 * constraint strings kept as plain text. Money entries take their terms and vetoes from the
 * receipt vocabulary, looked up by field name. The other entries spell theirs out here. The
 * catalogue is built on the first call to specs(), and spec() searches it.
 */
#include "kestova/recognition/FieldSpecRegistry.h"

#include "kestova/model/RawValueTable.h"
#include "kestova/recognition/ReceiptVocabulary.h"

using namespace Qt::StringLiterals;

namespace kestova::FieldSpecRegistry {

namespace {

using ReceiptFieldMapper::TermWeight;
using ReceiptFieldMapper::TermWeights;

TermWeight weighted(const char *term, double weight)
{
    return {QString::fromUtf8(term), weight};
}

// Keeps the literals in their given order, decoding each as UTF-8; an empty list yields an empty
// QStringList.
QStringList wordList(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

// The brace list must follow FieldSpec's member order, which differs from this parameter order:
// lexicon and vetoes come before type. The last member is true for every entry built here.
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

// Every money entry gets its lexicon and vetoes from moneyFieldWords, keyed by the same name, so
// only the priors and constraints differ from one money entry to another.
FieldSpec money(const char *field, QMap<QString, double> priors, QStringList constraints)
{
    const ReceiptFieldMapper::FieldWords &words =
        ReceiptFieldMapper::moneyFieldWords(QString::fromUtf8(field));
    return make(field, ValueType::money, words.lexicon, words.vetoes, std::move(priors),
                std::move(constraints));
}

} // namespace

// Pairs each ValueType with the text rawValue() returns, so a new enumerator needs a row here.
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

// The function-local static is built once, on first use; C++ makes that first initialization
// thread-safe. The reference stays valid for the rest of the program.
const QList<FieldSpec> &specs()
{
    // Entry order matters because spec() returns the first entry with a matching name. A duplicate
    // name added below an existing one would never be found.
    static const QList<FieldSpec> table{
        // The money fields' words stand in the receipt vocabulary.
        money("amount", {{u"totals"_s, 0.5}}, wordList({"subtotal+tax=total"})),
        money("subtotal", {{u"totals"_s, 0.5}}, wordList({"subtotal+tax=total", "sum(lineTotals)≈subtotal"})),
        money("taxAmount", {{u"totals"_s, 0.5}}, wordList({"subtotal+tax=total"})),
        money("tender", {{u"totals"_s, 0.5}, {u"footer"_s, 0.2}}, wordList({"tender>=total"})),
        money("change", {{u"totals"_s, 0.5}, {u"footer"_s, 0.2}}, wordList({"change=tender-total"})),
        money("discount", {{u"items"_s, 0.2}, {u"totals"_s, 0.5}}, {}),
        money("tip", {{u"totals"_s, 0.5}, {u"footer"_s, 0.3}}, wordList({"tip<=0.5*total"})),
        money("cityTax", {{u"totals"_s, 0.5}}, {}),
        money("stateTax", {{u"totals"_s, 0.5}}, {}),
        money("federalTax", {{u"totals"_s, 0.5}}, {}),
        make("date", ValueType::date,
             {weighted("transaction date", 3.0), weighted("date paid", 3.0), weighted("order date", 3.0),
              weighted("date", 1.0)},
             wordList({"due date", "expires"}), {{u"header"_s, 0.3}}, {}),
        make("invoiceNumber", ValueType::id,
             {weighted("invoice number", 3.0), weighted("invoice no", 3.0), weighted("invoice #", 3.0),
              weighted("inv", 2.0), weighted("invoice", 1.5), weighted("#", 1.0)},
             {}, {{u"header"_s, 0.3}}, {}),
        make("receiptNumber", ValueType::id, {weighted("receipt", 3.0), weighted("reference", 1.5)}, {},
             {{u"header"_s, 0.3}, {u"footer"_s, 0.2}}, {}),
        make("paymentMethod", ValueType::text,
             {weighted("apple pay", 3.0), weighted("google pay", 3.0), weighted("paypal", 3.0),
              weighted("venmo", 3.0), weighted("zelle", 3.0), weighted("wire transfer", 2.8),
              weighted("wire payment", 2.8), weighted("ach transfer", 2.8), weighted("ach debit", 2.8),
              weighted("paid by", 2.5), weighted("credit card", 2.0), weighted("debit card", 2.0),
              weighted("cash tender", 1.5), weighted("cash paid", 1.5), weighted("paid in cash", 1.5),
              weighted("change due", 1.5), weighted("check", 1.4)},
             {}, {}, {}),
        make(
            "merchant", ValueType::text, {},
            wordList({"grocery",         "produce",     "dairy",         "frozen",        "deli",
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

// Scans specs() for an exact, case-sensitive name match and returns a copy of that entry. For
// example, "merchant" yields the entry whose vetoes are department words, and "Merchant" or any
// unknown name yields nullopt.
std::optional<FieldSpec> spec(const QString &field)
{
    for (const FieldSpec &s : specs()) {
        if (s.field == field)
            return s;
    }
    return std::nullopt;
}

} // namespace kestova::FieldSpecRegistry
