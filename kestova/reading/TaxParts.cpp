/*
 * Reads a receipt's tax from its lines. taxParts sums the city, state and federal tax lines found
 * through their field specs' lexicons and picks the label shown for the tax. germanVATLines and
 * indianGSTLines read lines that print a rate and an amount. reconcile makes total, subtotal and
 * tax agree, and merchantTaxId applies the region's identifier pattern. Lines are matched in lower
 * case through lowercasedLines, and TermSet filters rule out most lines before any term-by-term
 * search.
 */
#include "kestova/reading/TaxParts.h"

#include "kestova/reading/FieldSpecRegistry.h"
#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <QMap>
#include <QMutex>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// Goes through TermSet::of, so each distinct list is built once per thread.
bool containsAnyTerm(const QString &text, const QStringList &terms)
{
    return TermSet::of(terms).foundIn(text);
}

// The amount printed for `term`: an amount of the line labelled with the
// term, else an amount standing alone below it. Every label of a line ends
// before its amount; the term's places in the line are found once and each
// label looks up the first at or after its start, so that a long line of
// many amounts is read in one pass rather than label by label.
std::optional<double> termAmount(const QString &line, const QString &lower,
                                 const QList<MoneyCandidateSpan> &group, const QString &term)
{
    // The lower-cased line keeps the line's places unless lower-casing
    // lengthened a character ("İ"); the line itself is searched then.
    const bool aligned = lower.size() == line.size();
    // Every start of the term, ascending; stepping one past each start also keeps overlapping
    // occurrences. An empty term gives none, so only an amount below can be returned.
    QList<qsizetype> places;
    for (qsizetype at = 0; !term.isEmpty();) {
        at = aligned ? lower.indexOf(term, at) : line.indexOf(term, at, Qt::CaseInsensitive);
        if (at < 0)
            break;
        places.append(at++);
    }
    for (const MoneyCandidateSpan &c : group) {
        if (!c.sameLine)
            continue;
        // Example: a label "state tax" starting at 0 with length 9, and the term at 0: the place
        // found is 0 and 0 + 9 <= 9, so that candidate's value is returned.
        const auto place = std::lower_bound(places.cbegin(), places.cend(), c.labelStart);
        if (place != places.cend() && *place + term.size() <= c.labelStart + c.labelLength)
            return c.value;
    }
    for (const MoneyCandidateSpan &c : group) {
        if (!c.sameLine) {
            return c.value;
        }
    }
    return std::nullopt;
}

struct RateAmount {
    double rate = 0;
    double amount = 0;
};

// The rate and first amount of a rate-bearing tax line.
std::optional<RateAmount> rateLine(const RegexPattern &pattern, const QString &line)
{
    const auto m = pattern.firstMatch(line);
    if (!m || !m->hasGroup(1)) {
        return std::nullopt;
    }
    // A rate with a decimal comma is read with a point, so "19,0" gives 19. The amount is the
    // line's first money match.
    const auto rate = parseDecimalNumber(QString(m->captured(1)).replace(u',', u'.'));
    if (!rate) {
        return std::nullopt;
    }
    const QList<MoneyMatchSpan> amounts = moneyMatchSpans(line);
    if (amounts.isEmpty()) {
        return std::nullopt;
    }
    return RateAmount{*rate, amounts.first().value};
}

TaxLine taxLine(const QString &label, double rate, double amount)
{
    TaxLine line;
    line.label = label;
    line.ratePercent = rate;
    line.amount = amount;
    return line;
}

} // namespace

// Example: 3.456 becomes 345.6, rounds to 346 and comes back as 3.46.
double roundedToCents(double x)
{
    return std::round(x * 100.0) / 100.0;
}

// The fixed table is tried first. Other terms get the first character of each space-separated word
// upper-cased, and runs of spaces collapse to one.
QString displayTaxLabel(const QString &term)
{
    const QHash<QString, QString> &fixed = fixedTaxLabels();
    if (const auto it = fixed.constFind(term); it != fixed.cend()) {
        return *it;
    }
    QStringList pieces = term.split(u' ', Qt::SkipEmptyParts);
    for (QString &piece : pieces) {
        // The first user-perceived character, which may be several code units.
        const qsizetype first = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
        piece = piece.left(first).toUpper() + piece.mid(first);
    }
    return pieces.join(u' ');
}

TaxParts taxParts(const QStringList &lines, std::optional<double> tax)
{
    return taxParts(lines, tax, numberStyleOf(lines));
}

TaxParts taxParts(const QStringList &lines, std::optional<double> tax, const NumberStyle &style)
{
    static const QList<std::pair<QString, QString>> kinds = {
        {u"city"_s, u"cityTax"_s}, {u"state"_s, u"stateTax"_s}, {u"federal"_s, u"federalTax"_s}};
    QList<std::optional<FieldSpecRegistry::FieldSpec>> specs;
    for (const auto &kind : kinds) {
        specs.append(FieldSpecRegistry::spec(kind.second));
    }
    QHash<qint64, QList<MoneyCandidateSpan>> groups;
    // Amounts read by the receipt's number style, as the totals read them.
    for (const MoneyCandidateSpan &c : moneyCandidateSpans(lines, style)) {
        groups[c.lineIndex].append(c);
    }
    // The positive-weight terms of all enabled kinds, used only to skip lines that name none of
    // them; a kind whose spec is missing or disabled is never matched.
    QStringList kindTerms;
    for (const auto &spec : specs) {
        if (spec && spec->solverEnabled) {
            for (const TermWeight &t : spec->lexicon) {
                if (t.weight > 0)
                    kindTerms.append(t.term);
            }
        }
    }
    const TermSet &anyKindTerm = TermSet::of(kindTerms);
    const TermSet &anyGenericTerm = TermSet::of(genericTaxTerms());
    QMap<QString, double> sums;
    std::optional<QString> label;
    const RegexPattern &taxWord = taxWordRegex();
    const QStringList lowered = lowercasedLines(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &lower = lowered[i];
        const QList<MoneyCandidateSpan> group = groups.value(i);
        std::optional<std::pair<QString, QString>> found; // kind label, term
        // Most lines name no kind of tax at all.
        const bool anyKind = anyKindTerm.foundIn(lower);
        // The kinds are tried in the order city, state, federal, and each lexicon in its own
        // order; the first term the line contains decides the line's kind.
        for (qsizetype k = 0; k < kinds.size() && !found && anyKind; ++k) {
            if (!specs[k] || !specs[k]->solverEnabled) {
                continue;
            }
            for (const TermWeight &t : specs[k]->lexicon) {
                if (t.weight > 0 && lower.contains(t.term)) {
                    found = std::pair{kinds[k].first, t.term};
                    break;
                }
            }
        }
        if (found) {
            // The amount adds to that kind's sum. The first kind term that has an amount gives the
            // label, unless a label is already set. A kind line without an amount is still never
            // read as a generic tax line.
            if (const auto amount = termAmount(lines[i], lower, group, found->second)) {
                sums[found->first] += *amount;
                if (!label) {
                    label = displayTaxLabel(found->second);
                }
            }
            continue;
        }
        // Once a label is set, later lines only add to the kind sums.
        if (label) {
            continue;
        }
        const QStringList &generic = genericTaxTerms();
        // The first generic term in list order that the line contains; the TermSet check spares
        // this search on lines that hold none.
        const auto term = !anyGenericTerm.foundIn(lower)
                              ? generic.cend()
                              : std::find_if(generic.cbegin(), generic.cend(),
                                             [&](const QString &t) { return lower.contains(t); });
        if (term != generic.cend()) {
            if (termAmount(lines[i], lower, group, *term)) {
                label = displayTaxLabel(*term);
            }
        } else if (taxWord.matches(lines[i]) && !containsAnyTerm(lower, bareTaxExclusions()) &&
                   std::any_of(group.cbegin(), group.cend(),
                               [](const MoneyCandidateSpan &c) { return c.value > 0.005; })) {
            label = u"Tax"_s;
        }
    }
    TaxParts parts;
    parts.label = label;
    if (sums.contains(u"city"_s)) {
        parts.city = sums.value(u"city"_s);
    }
    if (sums.contains(u"state"_s)) {
        parts.state = sums.value(u"state"_s);
    }
    if (sums.contains(u"federal"_s)) {
        parts.federal = sums.value(u"federal"_s);
    }
    // Example: city 1.20 and state 3.40 make the tax 4.60, whatever was passed in. With no kind
    // sums, or sums adding up to 0, the passed tax stays.
    const double sum = parts.city.value_or(0) + parts.state.value_or(0) + parts.federal.value_or(0);
    parts.tax = sum > 0 ? std::optional<double>(sum) : tax;
    return parts;
}

QList<TaxLine> germanVATLines(const QStringList &lines)
{
    const RegexPattern &pattern = germanVATRateRegex();
    if (!pattern.isValid()) {
        return {};
    }
    QMap<double, double> byRate;
    static const TermSet taxNames(germanVATNames());
    const QStringList lowered = lowercasedLines(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (!taxNames.foundIn(lowered[i])) {
            continue;
        }
        if (const auto found = rateLine(pattern, line)) {
            // Lines of the same rate add up: two 7% lines of 0.70 and 0.35 give one line of 1.05.
            byRate[found->rate] += found->amount;
        }
    }
    QList<TaxLine> result;
    // QMap keeps rates ascending, so walking back from the end gives the highest rate first.
    for (auto it = byRate.cend(); it != byRate.cbegin();) {
        --it;
        result.append(taxLine(u"MwSt"_s, it.key(), it.value()));
    }
    return result;
}

QList<TaxLine> indianGSTLines(const QStringList &lines)
{
    const RegexPattern &pattern = indianGSTRateRegex();
    if (!pattern.isValid()) {
        return {};
    }
    QList<TaxLine> result;
    static const TermSet gstNames = [] {
        QStringList names;
        for (const auto &name : indianGSTNames())
            names.append(name.first);
        return TermSet(names);
    }();
    const QStringList lowered = lowercasedLines(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const QString &lower = lowered[i];
        if (!gstNames.foundIn(lower)) {
            continue;
        }
        // The first name pair in table order that the line contains; its second member is the
        // label.
        const auto name = std::find_if(indianGSTNames().cbegin(), indianGSTNames().cend(),
                                       [&](const auto &n) { return lower.contains(n.first); });
        if (name == indianGSTNames().cend()) {
            continue;
        }
        const QString &label = name->second;
        if (const auto found = rateLine(pattern, line)) {
            result.append(taxLine(label, found->rate, found->amount));
        }
    }
    return result;
}

ReconciledTotals reconcile(std::optional<double> total, std::optional<double> subtotal,
                           std::optional<double> tax)
{
    ReconciledTotals r{total, subtotal, tax, false};
    // Without a total nothing can be checked, and all values come back as given.
    if (!total) {
        return r;
    }
    const double a = *total;
    if (!subtotal) {
        if (!tax) {
            return r;
        }
        const double t = *tax;
        // No subtotal: a tax of at most a third of the total yields the subtotal, as total 12 and
        // tax 2 give 10. A tax equal to the total or more is dropped, and one in between is kept.
        if (t < a && (a - t) * 0.5 >= t) {
            r.subtotal = roundedToCents(a - t);
        } else if (t >= a) {
            r.tax = std::nullopt;
            r.adjusted = true;
        }
        return r;
    }
    const double s = *subtotal;
    if (!tax) {
        // No tax: a gap of at most half the subtotal becomes the tax, as total 11 and subtotal 10
        // give 1. The flag stays false because nothing was replaced.
        if (s < a && a - s <= s * 0.5) {
            r.tax = roundedToCents(a - s);
        }
        return r;
    }
    double sub = s;
    double t = *tax;
    const bool consistent = std::abs(sub + t - a) < 0.02 && std::min(sub, t) <= a;
    // The values disagree but the gap is plausible, so the tax is replaced by the gap: total 11,
    // subtotal 10 and tax 3 give a tax of 1.
    if (!consistent && sub < a && a - sub <= sub * 0.5) {
        r.tax = roundedToCents(a - sub);
        r.adjusted = true;
        return r;
    }
    // Values read in each other's places are swapped. Total 11, subtotal 1 and tax 10 agree, so
    // they become subtotal 10 and tax 1. Values that disagree swap only when the tax is over 40%
    // of the total. A swap alone leaves the flag false.
    if ((consistent && sub < t) || (!consistent && sub < t && a * 0.4 < t)) {
        std::swap(sub, t);
    }
    r.subtotal = sub;
    r.tax = t;
    // A tax as large as the total cannot be right.
    if (t >= a) {
        // The tax becomes the gap to the subtotal, or is dropped when the subtotal is not below
        // the total.
        r.tax = sub < a ? std::optional<double>(roundedToCents(a - sub)) : std::nullopt;
        r.adjusted = true;
    }
    return r;
}

std::optional<QString> merchantTaxId(const QStringList &lines, const QString &region)
{
    const auto profile = taxProfiles().constFind(region);
    if (profile == taxProfiles().cend() || !profile->taxIdPattern) {
        return std::nullopt;
    }
    const RegexPattern pattern(*profile->taxIdPattern, RegexPattern::Case::Sensitive);
    if (!pattern.isValid()) {
        return std::nullopt;
    }
    static const QRegularExpression spacesAndDashes(u"[\\s\\-]"_s,
                                                    QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &line : lines) {
        const auto m = pattern.firstMatch(line);
        if (!m) {
            continue;
        }
        // With a capture group, the id is group 1 without its spaces and dashes, and an empty
        // result gives none rather than a try at later lines. Without a group, the id is the whole
        // match trimmed of spaces and tabs.
        if (m->groupCount() >= 1 && m->hasGroup(1)) {
            const QString id = m->captured(1).remove(spacesAndDashes);
            return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        }
        return trimmedSpaces(m->captured(0));
    }
    return std::nullopt;
}

} // namespace kestova::ReceiptFieldMapper
