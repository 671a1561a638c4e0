/*
 * Reads the payment method and the card used from a receipt's lines. mapPaymentMethod gathers
 * candidates from three sources: the phrase table over the joined text, the words a "paid by"
 * phrase captures (mapped to a name by normalizePaymentMethod), and a check pattern. Each source
 * is weighted by the paymentMethod field spec, and bestTextResult chooses among the candidates; a
 * term whose weight is zero or missing adds nothing. mapCard scans the lines for a card brand and
 * the last four digits.
 */
#include "kestova/reading/PaymentMethod.h"

#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

QStringList phrasesOf(const QList<PhraseName> &table)
{
    QStringList phrases;
    for (const PhraseName &row : table)
        phrases.append(row.phrase);
    return phrases;
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString &text, qsizetype count)
{
    // Each step moves to the end of one grapheme. If the text has fewer than count graphemes, the
    // whole text is returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0) {
        ++seen;
    }
    return seen < count ? text : text.left(finder.position());
}

} // namespace

double paymentTermWeight(const QString &term, const FieldSpecRegistry::FieldSpec &spec)
{
    for (const TermWeight &t : spec.lexicon) {
        if (t.term == term) {
            return t.weight;
        }
    }
    return 0;
}

std::optional<QString> normalizePaymentMethod(const QString &text)
{
    const QString prepared = trimmedSpaces(lowercased(firstCharacters(text, 25)));
    // The first phrase in table order that begins the text wins, so the table's order settles
    // overlapping phrases.
    for (const PhraseName &rule : paymentMethodStarts()) {
        if (prepared.startsWith(rule.phrase)) {
            return rule.name;
        }
    }
    return std::nullopt;
}

TextResult mapPaymentMethod(const QStringList &lines)
{
    const std::optional<FieldSpecRegistry::FieldSpec> spec = FieldSpecRegistry::spec(u"paymentMethod"_s);
    // Without the spec, or with its solver off, no candidate is read.
    if (!spec || !spec->solverEnabled) {
        return {};
    }
    static const TermSet anyPhrase(phrasesOf(paymentMethodPhrases()));
    // Lines are joined with blanks, so a phrase broken across two lines is still found.
    const QString joined = lines.join(u' ');
    const QString lower = lowercased(joined);
    QList<TextCandidate> candidates;
    const QList<PhraseName> none;
    // The phrases are looked for one by one only when the text holds one.
    for (const PhraseName &row : anyPhrase.foundIn(lower) ? paymentMethodPhrases() : none) {
        if (lower.contains(row.phrase)) {
            const double w = paymentTermWeight(row.phrase, *spec);
            if (w > 0) {
                candidates.append({row.name, w, std::nullopt});
            }
        }
    }
    const RegexPattern &paidBy = paidByRegex();
    if (const double w = paymentTermWeight(u"paid by"_s, *spec); w > 0 && paidBy.isValid()) {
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
    return bestTextResult(candidates);
}

std::optional<CardInfo> mapCard(const QStringList &lines)
{
    // Each alternative has its own group: four x, * or # followed by the digits, "ending in"
    // followed by digits, or digits before "(last 4)". The first non-empty group is taken.
    static const RegexPattern lastFourPattern(
        u"(?:x{4}|\\*{4}|#{4})[\\s\\-]?(\\d{4})|ending\\s+in\\s+(\\d{4})|\\b(\\d{4})\\s*\\(last\\s*4\\)"_s,
        RegexPattern::Case::Insensitive, 4);
    static const TermSet anyBrand(phrasesOf(cardBrandNames()));
    const QList<PhraseName> none;
    std::optional<QString> brand;
    std::optional<QString> lastFour;
    const QStringList lowered = lowercasedLines(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // Until a brand is found, each line holding any brand phrase is searched in table order,
        // and the first phrase it contains gives the brand.
        if (!brand) {
            const QString &lower = lowered[i];
            for (const PhraseName &row : anyBrand.foundIn(lower) ? cardBrandNames() : none) {
                if (lower.contains(row.phrase)) {
                    brand = row.name;
                    break;
                }
            }
        }
        if (!lastFour && lastFourPattern.isValid()) {
            if (const auto m = lastFourPattern.firstMatch(line)) {
                for (int g = 1; g <= 3; ++g) {
                    if (m->hasGroup(g) && !m->captured(g).isEmpty()) {
                        lastFour = m->captured(g);
                        break;
                    }
                }
            }
        }
        // Brand and digits may come from different lines, and the result is returned as soon as
        // both are known. Neither one alone gives a result.
        if (brand && lastFour) {
            return CardInfo{*brand, *lastFour};
        }
    }
    return std::nullopt;
}

} // namespace kestova::ReceiptFieldMapper
