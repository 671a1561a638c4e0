/*
 * Reads a receipt's payment method and its card brand and last four digits from the receipt's text
 * lines. Three static tables map lowercase phrases to display names. A TermSet built from a
 * table's phrases acts as a quick prefilter before each phrase is tested in turn. mapPaymentMethod
 * collects weighted candidates from table phrases, from a "paid by" capture and from a check
 * pattern, taking each weight from the field spec's lexicon, and leaves the final choice to
 * bestTextResult. mapCard walks the lines in order, keeps the first brand and the first last-four
 * it finds, and returns only once it has both.
 */
#include "kestova/recognition/PaymentMethod.h"

#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// A lowercase phrase to look for, and the name reported when it is found.
struct Phrase {
    QString phrase;
    QString method;
};

// Phrases searched anywhere in the joined receipt text. Several phrases can give one method: "cash
// paid" and "change due" both give Cash.
const QList<Phrase> &paymentPhraseTable()
{
    static const QList<Phrase> table = {
        {u"apple pay"_s, u"Apple Pay"_s},   {u"google pay"_s, u"Google Pay"_s},
        {u"paypal"_s, u"PayPal"_s},         {u"venmo"_s, u"Venmo"_s},
        {u"zelle"_s, u"Zelle"_s},           {u"wire transfer"_s, u"Wire"_s},
        {u"wire payment"_s, u"Wire"_s},     {u"ach transfer"_s, u"ACH"_s},
        {u"ach debit"_s, u"ACH"_s},         {u"credit card"_s, u"Credit Card"_s},
        {u"debit card"_s, u"Debit Card"_s}, {u"cash tender"_s, u"Cash"_s},
        {u"cash paid"_s, u"Cash"_s},        {u"paid in cash"_s, u"Cash"_s},
        {u"change due"_s, u"Cash"_s},
    };
    return table;
}

// Tested as prefixes in table order, and the first match wins. For example, "credit card ending
// 1234" matches "credit card" and gives Credit Card.
const QList<Phrase> &methodNameRules()
{
    static const QList<Phrase> table = {
        {u"cash"_s, u"Cash"_s},
        {u"check"_s, u"Check"_s},
        {u"visa"_s, u"Visa"_s},
        {u"mastercard"_s, u"Mastercard"_s},
        {u"master card"_s, u"Mastercard"_s},
        {u"amex"_s, u"Amex"_s},
        {u"american express"_s, u"Amex"_s},
        {u"discover"_s, u"Discover"_s},
        {u"credit card"_s, u"Credit Card"_s},
        {u"credit"_s, u"Credit Card"_s},
        {u"debit card"_s, u"Debit Card"_s},
        {u"debit"_s, u"Debit Card"_s},
    };
    return table;
}

// Card brands only, searched line by line in this order; the first phrase contained in a line
// decides the brand.
const QList<Phrase> &cardBrandTable()
{
    static const QList<Phrase> table = {
        {u"visa"_s, u"Visa"_s}, {u"mastercard"_s, u"Mastercard"_s}, {u"master card"_s, u"Mastercard"_s},
        {u"amex"_s, u"Amex"_s}, {u"american express"_s, u"Amex"_s}, {u"discover"_s, u"Discover"_s},
    };
    return table;
}

// The phrase column in table order, used to build a TermSet prefilter.
QStringList phrasesOf(const QList<Phrase> &table)
{
    QStringList phrases;
    for (const Phrase &row : table)
        phrases.append(row.phrase);
    return phrases;
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString &text, qsizetype count)
{
    // Steps over grapheme boundaries until `count` are seen. "Visa" with a count of 25 stops after
    // 4 boundaries, so the whole text is returned. A longer text is cut at a boundary, so a
    // combined character is never split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0) {
        ++seen;
    }
    return seen < count ? text : text.left(finder.position());
}

} // namespace

// Exact match on the term, and the first entry wins. 0 means the term is absent, and every caller
// treats 0 as "this clue is off".
double paymentTermWeight(const QString &term, const FieldSpecRegistry::FieldSpec &spec)
{
    for (const TermWeight &t : spec.lexicon) {
        if (t.term == term) {
            return t.weight;
        }
    }
    return 0;
}

// Cuts before trimming, so leading spaces count toward the 25. For example, " Visa ****1234"
// becomes "visa ****1234", which starts with "visa" and gives Visa.
std::optional<QString> normalizePaymentMethod(const QString &text)
{
    const QString prepared = trimmedSpaces(lowercased(firstCharacters(text, 25)));
    for (const Phrase &rule : methodNameRules()) {
        if (prepared.startsWith(rule.phrase)) {
            return rule.method;
        }
    }
    return std::nullopt;
}

TextResult mapPaymentMethod(const QStringList &lines)
{
    // A missing spec or a disabled solver gives the empty result.
    const std::optional<FieldSpecRegistry::FieldSpec> spec = FieldSpecRegistry::spec(u"paymentMethod"_s);
    if (!spec || !spec->solverEnabled) {
        return {};
    }
    static const TermSet anyPhrase(phrasesOf(paymentPhraseTable()));
    // Joining with spaces lets a phrase split across two lines, such as "apple" / "pay", still
    // match.
    const QString joined = lines.join(u' ');
    const QString lower = lowercased(joined);
    QList<TextCandidate> candidates;
    const QList<Phrase> none;
    // The phrases are looked for one by one only when the text holds one.
    for (const Phrase &row : anyPhrase.foundIn(lower) ? paymentPhraseTable() : none) {
        // Every phrase present adds its own candidate, so "cash paid" plus "change due" adds Cash
        // twice.
        if (lower.contains(row.phrase)) {
            const double w = paymentTermWeight(row.phrase, *spec);
            if (w > 0) {
                candidates.append({row.method, w, std::nullopt});
            }
        }
    }
    const RegexPattern &paidBy = paidByRegex();
    if (const double w = paymentTermWeight(u"paid by"_s, *spec); w > 0 && paidBy.isValid()) {
        // Matches the original-case text; normalizePaymentMethod lowercases the capture itself.
        if (const auto m = paidBy.firstMatch(joined); m && m->hasGroup(1)) {
            if (const auto name = normalizePaymentMethod(m->captured(1))) {
                candidates.append({*name, w, std::nullopt});
            }
        }
    }
    const RegexPattern &check = checkPaymentRegex();
    if (const double w = paymentTermWeight(u"check"_s, *spec);
        w > 0 && check.isValid() && check.matches(joined)) {
        candidates.append({u"Check"_s, w, std::nullopt});
    }
    // With no candidates this is whatever bestTextResult gives for an empty list.
    return bestTextResult(candidates);
}

std::optional<CardInfo> mapCard(const QStringList &lines)
{
    // Each alternative captures the four digits in its own group, for example "XXXX 1234",
    // "****-1234", "ending in 1234" or "1234 (last 4)".
    static const RegexPattern lastFourPattern(
        u"(?:x{4}|\\*{4}|#{4})[\\s\\-]?(\\d{4})|ending\\s+in\\s+(\\d{4})|\\b(\\d{4})\\s*\\(last\\s*4\\)"_s,
        RegexPattern::Case::Insensitive, 4);
    static const TermSet anyBrand(phrasesOf(cardBrandTable()));
    const QList<Phrase> none;
    std::optional<QString> brand;
    std::optional<QString> lastFour;
    // Index-aligned with `lines`, lowercased once for every brand check.
    const QStringList lowered = lowercasedLines(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (!brand) {
            const QString &lower = lowered[i];
            for (const Phrase &row : anyBrand.foundIn(lower) ? cardBrandTable() : none) {
                if (lower.contains(row.phrase)) {
                    brand = row.method;
                    break;
                }
            }
        }
        if (!lastFour && lastFourPattern.isValid()) {
            if (const auto m = lastFourPattern.firstMatch(line)) {
                // Only the alternative that matched fills its group, so the first non-empty group
                // holds the digits.
                for (int g = 1; g <= 3; ++g) {
                    if (m->hasGroup(g) && !m->captured(g).isEmpty()) {
                        lastFour = m->captured(g);
                        break;
                    }
                }
            }
        }
        // Returns as soon as both parts are known. A brand without digits, or digits without a
        // brand, ends in nullopt.
        if (brand && lastFour) {
            return CardInfo{*brand, *lastFour};
        }
    }
    return std::nullopt;
}

} // namespace kestova::ReceiptFieldMapper
