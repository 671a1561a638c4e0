/*
 * Builds the identifier patterns for the invoice number and the receipt number, then reads both
 * numbers from a receipt's lines. Each pattern list is built once into a function-local static and
 * handed out by reference. Each entry holds a name, a regex that captures the number, a second
 * regex or null, and cue terms. mapIDs works out the line zones once and passes them, with each
 * list, to bestID.
 */
#include "kestova/reading/MappedIDs.h"

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// Wraps a UTF-8 pattern as a case-insensitive regex, shared so that several list entries can hold
// it.
std::shared_ptr<const RegexPattern> insensitive(const char *pattern)
{
    return std::make_shared<const RegexPattern>(QString::fromUtf8(pattern), RegexPattern::Case::Insensitive);
}

std::shared_ptr<const TermSet> cues(const QStringList &words)
{
    return std::make_shared<const TermSet>(words);
}

// A half that does not compile is switched off, not the whole pattern.
std::shared_ptr<const RegexPattern> usable(std::shared_ptr<const RegexPattern> pattern)
{
    return pattern->isValid() ? pattern : nullptr;
}

} // namespace

const QList<IDPattern> &invoiceIDPatterns()
{
    // The lambda runs on the first call only, and C++ makes that static initialisation
    // thread-safe. The returned reference stays valid for the rest of the program.
    static const QList<IDPattern> patterns = [] {
        // A number keeps its hyphens, slashes and underscores ("AB2207/15530",
        // "INV_2207_15530"); parts printed apart by one blank join it after
        // the match (`bestID`).
        const char *id = R"re(([A-Z0-9][A-Z0-9\-/_]+))re";
        // Every prefix gets the same trailing capture, so the number is always group 1. For
        // example, "invoice\s*#\s*" plus id matches "Invoice # AB2207/15530" and captures
        // "AB2207/15530".
        auto inl = [&](const char *prefix) {
            return usable(insensitive((QByteArray(prefix) + id).constData()));
        };
        // All five invoice-word entries share this one cue set; the "#" entry has its own.
        const auto invoiceCue = cues({u"inv"_s});
        return QList<IDPattern>{
            {u"invoice #"_s, inl(R"re(invoice\s*#\s*)re"), nullptr, invoiceCue},
            {u"invoice no"_s, inl(R"re(invoice\s*no\.?\s*:?\s*)re"), nullptr, invoiceCue},
            {u"invoice number"_s, inl(R"re(invoice\s*number\s*:?\s*)re"), nullptr, invoiceCue},
            {u"inv"_s, inl(R"re(INV[-\s])re"), nullptr, invoiceCue},
            // The document's title and a lone "#" do not name the number.
            {u"invoice"_s,
             usable(insensitive(
                 R"re(invoice\s*:\s*([A-Z0-9][A-Z0-9\-/_]+)|\binvoice\s+(\d{3,}(?:[\-/_][A-Z0-9]+)*)\b)re")),
             usable(insensitive("^invoice$")), invoiceCue, false},
            {u"#"_s,
             usable(std::make_shared<const RegexPattern>(u"(?:^|[\\s,])[#]\\s*([A-Z][A-Z0-9\\-/_]{3,})"_s,
                                                         RegexPattern::Case::Sensitive)),
             nullptr, cues({u"#"_s}), false},
        };
    }();
    return patterns;
}

const QList<IDPattern> &receiptIDPatterns()
{
    // (?-i:...) switches case sensitivity back on for the capture. "Order # 12345" yields "12345",
    // while a lowercase run after the label is not taken as the number.
    static const QList<IDPattern> patterns = {
        {u"receipt"_s,
         usable(insensitive(
             R"re(\b(?:receipt|order|confirmation|rec)\b\s*(?:#|no\.?|number|num|id)?\b[\s.:#»>-]*(?-i:([A-Z0-9][A-Z0-9\-/_]{2,})))re")),
         usable(insensitive(
             R"re(^(?:your\s+)?(?:receipt|order|confirmation)\s*(?:#|no\.?|number|num|id|code)\s*[.:#»>-]*$)re")),
         cues({u"rec"_s, u"order"_s, u"confirmation"_s})},
        {u"reference"_s,
         usable(insensitive(
             R"re(\b(?:reference|ref|transaction\s*id|auth(?:orization)?|tracking|trans|tran|txn)\b\s*(?:#|no\.?|number|num|id)?\b[\s.:#»>-]*(?-i:([A-Z0-9][A-Z0-9\-/_]{2,})))re")),
         usable(insensitive(
             R"re(^(?:reference|ref|auth(?:orization)?|trans|txn)\s*(?:#|no\.?|number|num|id|code)\s*[.:#»>-]*$)re")),
         cues({u"ref"_s, u"transaction"_s, u"auth"_s, u"tracking"_s, u"tran"_s, u"txn"_s})},
    };
    return patterns;
}

MappedIDs mapIDs(const QStringList &lines)
{
    // Both bestID calls read the same zones, so they are computed only once.
    const ZoneMap zones = zoneMap(lines);
    return {bestID(u"invoiceNumber"_s, invoiceIDPatterns(), lines, zones),
            bestID(u"receiptNumber"_s, receiptIDPatterns(), lines, zones)};
}

} // namespace kestova::ReceiptFieldMapper
