/*
 * Builds the fixed table of field specs that the receipt rules read, and looks specs up by name.
 * Money fields take their lexicon and vetoes from the receipt vocabulary's money words, and the
 * other fields from its text words. Each spec's zone priors and constraint strings come from the
 * table. The table is built on the first call to specs() and is shared by reference after that.
 * rawValue gives a value type's lower-case text.
 */
#include "kestova/reading/FieldSpecRegistry.h"

#include "kestova/model/RawValueTable.h"
#include "kestova/reading/ReceiptVocabulary.h"

using namespace Qt::StringLiterals;

namespace kestova::FieldSpecRegistry {

namespace {

using ReceiptFieldMapper::TermWeights;

// Converts each UTF-8 literal to a QString in order; an empty list gives an empty QStringList.
QStringList wordList(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

// Every spec made here has solverEnabled set to true, so all table entries have it, unlike the
// struct's default of false.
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

// words is a const reference into the vocabulary, so passing its lexicon and vetoes by value
// copies them into the spec.
FieldSpec money(const char *field, QMap<QString, double> priors, QStringList constraints)
{
    const ReceiptFieldMapper::FieldWords &words =
        ReceiptFieldMapper::moneyFieldWords(QString::fromUtf8(field));
    return make(field, ValueType::money, words.lexicon, words.vetoes, std::move(priors),
                std::move(constraints));
}

// Text fields never carry constraints; the caller picks date, id or text, since the vocabulary
// supplies only words.
FieldSpec text(const char *field, ValueType type, QMap<QString, double> priors)
{
    const ReceiptFieldMapper::FieldWords &words =
        ReceiptFieldMapper::textFieldWords(QString::fromUtf8(field));
    return make(field, type, words.lexicon, words.vetoes, std::move(priors), {});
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
    // Zone priors add weight per zone: "tender" gains 0.5 in totals and 0.2 in footer.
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
        // So do the other fields' words.
        text("date", ValueType::date, {{u"header"_s, 0.3}}),
        text("invoiceNumber", ValueType::id, {{u"header"_s, 0.3}}),
        text("receiptNumber", ValueType::id, {{u"header"_s, 0.3}, {u"footer"_s, 0.2}}),
        text("paymentMethod", ValueType::text, {}),
        text("merchant", ValueType::text, {{u"header"_s, 0.5}}),
    };
    return table;
}

// Scans in table order and returns a copy of the matching entry, so "Amount" finds nothing because
// only "amount" exists.
std::optional<FieldSpec> spec(const QString &field)
{
    for (const FieldSpec &s : specs()) {
        if (s.field == field)
            return s;
    }
    return std::nullopt;
}

} // namespace kestova::FieldSpecRegistry
