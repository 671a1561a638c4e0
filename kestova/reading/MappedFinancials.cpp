#include "kestova/reading/MappedFinancials.h"

#include "kestova/reading/BillFigures.h"
#include "kestova/reading/FieldSpecRegistry.h"
#include "kestova/reading/ReceiptEvidence.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"
#include "kestova/reading/items/ItemColumns.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

constexpr double kImpossible = -std::numeric_limits<double>::infinity();
constexpr double kCentTolerance = 0.005;
constexpr qsizetype kShortlistLength = 5;
// A total that says it includes the tax or is the amount payable.
constexpr double kFinalTotalWeight = 3.0;
// A discount that explains a subtotal above the total lifts the penalty for
// it and counts as the subtotal-plus-tax check would.
constexpr double kDiscountConfirmed = 4.5;
// Cash less change equal to a candidate confirms it.
constexpr double kChangeConfirmed = 1.0;
// Below a rounding adjustment, a labelled total is the rounded amount that was
// paid; it outweighs the unrounded total above it.
constexpr double kRoundedTotalBonus = 3.0;

enum Field { Total = 0, Subtotal = 1, Tax = 2 };

using Option = std::optional<Scored>;

// Whole cents, halves away from zero; clamped so absurd amounts stay defined.
qint64 cents(double value)
{
    const double scaled = std::round(value * 100.0);
    constexpr double limit = 9.0e18;
    return static_cast<qint64>(std::clamp(scaled, -limit, limit));
}

// Each line lower-cased letter by letter, so that every position of the
// lower-cased line is the same position of the line: the labels of a line's
// amounts are prefixes of it, looked up in one pass. A capital dotted I
// folds to a plain i, as Turkish reads it ("NAKİT", "DAHİL"), where the full
// mapping would add a combining dot.
QStringList foldedLines(const QStringList &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines) {
        QString folded = line;
        char16_t *units = reinterpret_cast<char16_t *>(folded.data());
        const qsizetype n = folded.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = units[i];
            if (u < 0x80) {
                if (u >= u'A' && u <= u'Z')
                    units[i] = char16_t(u + (u'a' - u'A'));
            } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(u, units[i + 1]));
                if (QChar::requiresSurrogates(lower)) {
                    units[i] = QChar::highSurrogate(lower);
                    units[i + 1] = QChar::lowSurrogate(lower);
                }
                ++i;
            } else if (u == 0x130) {
                units[i] = u'i';
            } else {
                const char32_t lower = QChar::toLower(char32_t(u));
                if (!QChar::requiresSurrogates(lower))
                    units[i] = char16_t(lower);
            }
        }
        out.append(folded);
    }
    return out;
}

// The words as one alternation of a pattern: each literally, its blanks
// any run of white space.
QString alternationOf(const QStringList &words)
{
    return u"(?:"_s + wordAlternation(words).replace(uR"(\ )"_s, uR"(\s+)"_s) + u')';
}

QStringList vetoesOf(const char *field)
{
    const std::optional<FieldSpecRegistry::FieldSpec> spec =
        FieldSpecRegistry::spec(QString::fromUtf8(field));
    return spec ? spec->vetoes : QStringList();
}

// The texts of a term list, for looking for all of them at once.
const TermSet &termSetOf(const TermWeights &terms)
{
    QStringList texts;
    texts.reserve(terms.size());
    for (const TermWeight &t : terms)
        texts.append(t.term);
    return TermSet::of(texts);
}

const TermSet &roundingWords()
{
    static const TermSet words(roundingTerms());
    return words;
}

// A line that records how the bill was settled rather than what it came to:
// the cash handed over, the change, a card payment, a rounding adjustment.
// "Amount paid" and other strong total labels stay totals, and so does a
// rounded total ("Total after rounding").
bool isSettlementLine(const QString &lower, const LabelReading &said, const TermWeights &totalTerms,
                      const TermSet &totalSet)
{
    static const TermSet payWords(settlementTerms());

    const bool rounding = roundingWords().foundIn(lower) || said.figure == Figure::rounding;
    // Tenders and change of every language ("BAR", "TUNAI", "BAKI",
    // "CONTANTI", "RESZTA", "ACCEPTED TOTAL"), by their whole words.
    const bool paid =
        !rounding && (said.figure == Figure::tender || (said.figure == Figure::change && !said.unsettled) ||
                      payWords.foundIn(lower));
    if (!rounding && !paid)
        return false;
    double totalWeight = 0;
    if (totalSet.foundIn(lower)) {
        for (const TermWeight &t : totalTerms) {
            if (t.weight > totalWeight && lower.contains(t.term))
                totalWeight = t.weight;
        }
    }
    return totalWeight < (rounding ? 1.5 : 2.5);
}

// The settlement lines of a receipt. Where labels and amounts stand in two
// columns that reach us as separate lines ("CASH", "CHANGE", then "50.00",
// "3.20"), the n-th label of a run of label lines goes with the n-th amount of
// the run of bare amount lines below it, and the amount line inherits the
// label's kind.
std::vector<bool> settlementLines(const QStringList &lines, const QStringList &lower,
                                  const std::vector<bool> &money,
                                  const std::function<const LabelReading &(qint64)> &said,
                                  const TermWeights &totalTerms)
{
    const TermSet &totalSet = termSetOf(totalTerms);
    const auto n = static_cast<size_t>(lines.size());
    std::vector<bool> settled(n, false);
    std::vector<bool> bare(n, false);
    std::vector<bool> label(n, false);
    for (size_t i = 0; i < n; ++i) {
        const QString &line = lines.at(static_cast<qsizetype>(i));
        settled[i] = isSettlementLine(lower.at(static_cast<qsizetype>(i)), said(static_cast<qint64>(i)),
                                      totalTerms, totalSet);
        bare[i] = money[i] && bareAmountLineRegex().matches(line);
        label[i] = !money[i] && std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isLetter(); });
    }
    for (size_t i = 0; i < n;) {
        if (!label[i]) {
            ++i;
            continue;
        }
        size_t labelsEnd = i;
        while (labelsEnd < n && label[labelsEnd])
            ++labelsEnd;
        size_t amountsEnd = labelsEnd;
        while (amountsEnd < n && bare[amountsEnd])
            ++amountsEnd;
        for (size_t k = 0; i + k < labelsEnd && labelsEnd + k < amountsEnd; ++k) {
            if (settled[i + k])
                settled[labelsEnd + k] = true;
        }
        i = std::max(amountsEnd, labelsEnd);
    }
    return settled;
}

// The lines of a tax summary table ("VAT summary", then a row per tax code and
// a row of column totals). Its rows repeat the net amounts and the tax of the
// receipt by rate; its "Total" row is the sum of a column, never what was paid.
// The table runs from its heading over the header and amount rows below it and
// ends at the first line without an amount once amounts have begun.
std::vector<bool> taxSummaryLines(const QStringList &lower, const std::vector<bool> &money)
{
    static const TermSet headingWords(taxSummaryHeadings());
    static const RegexPattern heading(alternationOf(taxSummaryTaxNames()) + uR"re(\W{0,3})re"_s +
                                      alternationOf(taxSummaryHeadings()));
    const auto n = static_cast<size_t>(lower.size());
    std::vector<bool> out(n, false);
    for (size_t i = 0; i < n; ++i) {
        const QString &line = lower.at(static_cast<qsizetype>(i));
        if (money[i] || !headingWords.foundIn(line) || !heading.matches(line))
            continue;
        bool amountsBegun = false;
        size_t j = i;
        for (; j < n; ++j) {
            if (money[j])
                amountsBegun = true;
            else if (amountsBegun)
                break;
            out[j] = true;
        }
        i = j == i ? i : j - 1;
    }
    return out;
}

bool sameChoice(const Option &a, const Option &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || cents(a->candidate.value) == cents(b->candidate.value);
}

// The facts of one line shared by all its candidates: its lower-cased text,
// its vetoes per field and where each term first occurs. A candidate's label
// is the whole line or a trimmed prefix of it, so "the label contains the
// term" is "the term's first occurrence ends inside the label".
class LineFacts {
public:
    LineFacts(const QString &line, const QString &lower, const std::array<TermWeights, 3> &terms,
              const std::array<const TermSet *, 3> &termSets, const std::array<TermSet, 3> &vetoes)
        : m_line(line), m_lower(lower)
    {
        while (m_labelStart < m_line.size() &&
               (m_line.at(m_labelStart) == u' ' || m_line.at(m_labelStart) == u'\t' ||
                m_line.at(m_labelStart).category() == QChar::Separator_Space))
            ++m_labelStart;
        // "Total incl. GST 42.90" labels the total that includes the tax, not
        // the tax ("Total includes GST 2.43" still is the tax).
        static const RegexPattern taxIncluded(uR"re(\btotal\b\D*\b)re"_s +
                                              alternationOf(totalIncludesWords()) + uR"re(\b)re"_s);
        // A total that names what it includes or what it still owes is the
        // final total ("Total (incl. VAT)", "Total amount payable").
        // One that leaves the tax out ("Total (excl. VAT)") is the net amount
        // before tax, and one of a single tax rate ("Total 8% goods") or of
        // one class of supply ("Total zero rated supplies") sums only that
        // part of the goods: neither is the total.
        static const TermSet qualifierWords = [] {
            QStringList words = payableWords() + totalIncludesWords();
            // A short word only as a word of its own (" ht", not "eight").
            for (const QString &w : totalExcludesWords())
                words.append(w.size() <= 2 ? u' ' + w : w);
            words += {u"%"_s, u"suppl"_s};
            return TermSet(words);
        }();
        if ((m_lower.contains(u"total") || m_lower.contains(u"payable")) && qualifierWords.foundIn(m_lower)) {
            static const RegexPattern rateTotal(uR"re(\btotal\W{0,3}\d{1,2}(?:[.,]\d{1,2})?\s*%)re"_s);
            static const RegexPattern classTotal(uR"re(\btotal\b[^\d:]{0,30}\bsupplies\b)re"_s);
            static const RegexPattern payable(uR"re(\b)re"_s + alternationOf(payableHeads()) +
                                              uR"re(\b\D{0,20}\b)re"_s + alternationOf(payableWords()) +
                                              uR"re(\b)re"_s);
            static const RegexPattern taxExcluded(
                uR"re(\btotal\b(?:\D|\d{1,2}(?:[.,]\d{1,2})?\s*%)*?\b)re"_s +
                alternationOf(totalExcludesWords()) + uR"re(\b)re"_s);
            static const RegexPattern taxIncludedTotal(
                uR"re(\btotal\b(?:\D|\d{1,2}(?:[.,]\d{1,2})?\s*%)*?\b)re"_s +
                alternationOf(totalIncludesWords()) + uR"re(\b)re"_s);
            netTotal =
                taxExcluded.matches(m_lower) || rateTotal.matches(m_lower) || classTotal.matches(m_lower);
            finalTotal = !netTotal && (payable.matches(m_lower) || taxIncludedTotal.matches(m_lower));
        }
        for (size_t field = 0; field < 3; ++field) {
            vetoed[field] = vetoes[field].foundIn(m_lower);
            if (field == Tax && !vetoed[field] && m_lower.contains(u"total") &&
                (netTotal || taxIncluded.matches(m_lower)))
                vetoed[field] = true;
            // Most lines hold none of a field's terms: nothing to keep.
            m_any[field] = termSets[field]->foundIn(m_lower);
            if (m_any[field]) {
                m_termAt[field].reserve(static_cast<size_t>(terms[field].size()));
                for (const TermWeight &t : terms[field])
                    m_termAt[field].push_back(m_lower.indexOf(t.term, m_labelStart));
            }
        }
    }

    // Index of the highest-weighted term the label (the range [start, start +
    // length) of the line) contains; the earlier term wins on equal weights.
    std::optional<qsizetype> bestTerm(size_t field, qsizetype start, qsizetype length,
                                      const TermWeights &terms) const
    {
        // Terms never start with a space, so a first occurrence found from the
        // end of the leading spaces is the first inside any label. The folded
        // line keeps the line's positions (foldedLines): any other label is
        // the same range of it.
        const bool fast = start == m_labelStart || (start == 0 && length == m_line.size());
        if (!m_any[field])
            return std::nullopt;
        const QStringView lowerLabel = fast ? QStringView() : QStringView(m_lower).mid(start, length);
        const qsizetype end = start + length;
        std::optional<qsizetype> best;
        double weight = 0;
        for (qsizetype i = 0; i < terms.size(); ++i) {
            const TermWeight &t = terms.at(i);
            if (t.weight <= weight)
                continue;
            const qsizetype at = fast ? m_termAt[field][static_cast<size_t>(i)] : -1;
            const bool contains = fast ? at >= 0 && at + t.term.size() <= end : lowerLabel.contains(t.term);
            if (contains) {
                best = i;
                weight = t.weight;
            }
        }
        return best;
    }

    std::array<bool, 3> vetoed{};
    bool finalTotal = false;
    bool netTotal = false;

private:
    QString m_line;
    QString m_lower;
    qsizetype m_labelStart = 0;
    std::array<bool, 3> m_any{};
    std::array<std::vector<qsizetype>, 3> m_termAt;
};

// What the vocabulary rules out for a field, where the region's own terms
// do not name the field strongly: a line of the subtotal, a tax, a count, a
// discount or a charge is never the total ("SUMA PTU" is the tax's sum); a
// charge is never the subtotal or the tax; the amount a tax is worked out on
// is none of the three; and a thing sold whose name begins with a figure
// word ("TAX FORMS") is no tax.
bool vocabularyVetoes(int field, const LabelReading &said, double termWeight)
{
    if (said.taxBase || said.goodsName)
        return true;
    if (termWeight >= 2.5)
        return false;
    if (said.serviceCharge)
        return true;
    if (!said.figure)
        return false;
    switch (field) {
    case Total:
        return said.figure == Figure::subtotal || said.figure == Figure::tax ||
               said.figure == Figure::count || said.figure == Figure::discount ||
               said.figure == Figure::charge;
    case Subtotal:
    case Tax:
        return said.figure == Figure::charge || said.figure == Figure::tender ||
               said.figure == Figure::change || said.figure == Figure::count;
    default:
        return false;
    }
}

// The weight of a field named by the vocabulary alone: a total or a balance
// as much as the plain word "total", a subtotal or a tax as much as their
// plain words.
double vocabularyWeight(int field, const LabelReading &said)
{
    if (!said.figure)
        return 0;
    switch (field) {
    case Total:
        return said.figure == Figure::total || said.figure == Figure::balance ? 1.5 : 0;
    case Subtotal:
        return said.figure == Figure::subtotal ? 3.0 : 0;
    case Tax:
        return said.figure == Figure::tax ? 2.0 : 0;
    default:
        return 0;
    }
}

// A tax line that sums the tax ("SUMA PTU", "VAT TOTAL") over the tax lines
// of each rate above it.
constexpr double kTaxSumBonus = 0.5;

// What kind of figure a line of one amount prints, if any: by the
// vocabulary's reading of its label, then by the region's lexicon, then by
// a charge's word anywhere in it ("Municipality Fee").
std::optional<SumsFigure::Kind> figureKind(const LineFacts &line, const LabelReading &said,
                                           const MoneyCandidateSpan &c, const QStringList &lines,
                                           const QString &lower, const std::array<TermWeights, 3> &terms)
{
    using Kind = SumsFigure::Kind;
    if (said.taxBase || said.goodsName)
        return std::nullopt;
    if (line.netTotal)
        return Kind::subtotal;
    if (said.serviceCharge)
        return Kind::charge;
    if (said.figure) {
        switch (*said.figure) {
        case Figure::total:
        case Figure::balance:
            return Kind::total;
        case Figure::subtotal:
            return Kind::subtotal;
        case Figure::tax:
            return said.includesTax ? Kind::includedTax : Kind::tax;
        case Figure::rounding:
            return Kind::rounding;
        case Figure::tender:
            return Kind::tender;
        case Figure::change:
            return said.unsettled ? std::nullopt : std::optional<Kind>(Kind::change);
        case Figure::discount:
            return Kind::discount;
        case Figure::charge:
            return Kind::charge;
        default:
            return std::nullopt;
        }
    }
    if (line.finalTotal)
        return Kind::total;
    for (const auto &[field, kind] :
         {std::pair{Total, Kind::total}, std::pair{Subtotal, Kind::subtotal}, std::pair{Tax, Kind::tax}}) {
        if (!line.vetoed[field] && line.bestTerm(field, c.labelStart, c.labelLength, terms[field]))
            return kind;
    }
    if (mayNameFigure(lower) && namesCharge(c.labelText(lines)))
        return Kind::charge;
    return std::nullopt;
}

FieldResult resultOf(const Option &option, double best, double runnerUp)
{
    if (!option || option->candidate.value <= kCentTolerance)
        return {};
    const double margin = best - runnerUp;
    FieldResult r;
    r.value = option->candidate.value;
    r.score = option->score;
    r.sourceLabel = option->label;
    r.lineIndex = option->candidate.lineIndex;
    r.confidence = margin <= 0 ? 0.3 : std::min(margin / 3.0, 1.0);
    return r;
}

} // namespace

double jointScore(const Option &total, const Option &subtotal, const Option &tax)
{
    const std::array<const Option *, 3> options{&total, &subtotal, &tax};
    for (size_t a = 0; a < options.size(); ++a) {
        for (size_t b = a + 1; b < options.size(); ++b) {
            if (*options[a] && *options[b] &&
                (*options[a])->candidate.lineIndex == (*options[b])->candidate.lineIndex)
                return kImpossible;
        }
    }
    double sum = 0;
    for (const Option *o : options)
        sum += *o ? (*o)->score : 0.0;

    if (!tax) {
        if (total && subtotal && subtotal->candidate.value > total->candidate.value + kCentTolerance)
            sum -= 2.0;
        return sum;
    }
    if (!total)
        return sum;
    const double t = total->candidate.value;
    const double x = tax->candidate.value;
    if (x >= t)
        return kImpossible;
    if (!subtotal)
        return sum;
    const double s = subtotal->candidate.value;
    if (s > t + kCentTolerance)
        sum -= 2.0;
    if (s - kCentTolerance <= t && std::abs(s + x - t) < 0.02)
        sum += 2.5;
    if (s < x)
        sum -= 1.5;
    return sum;
}

MappedFinancials mapFinancials(const QStringList &lines, const QString &region)
{
    return mapFinancials(lines, region, numberStyleOf(lines));
}

MappedFinancials mapFinancials(const QStringList &lines, const QString &region, const NumberStyle &style)
{
    // Amounts are read by the receipt's number style, as the item reader
    // reads them: money without cents ("¥851", "Rp 30.000") is money too.
    const QList<MoneyCandidateSpan> candidates = moneyCandidateSpans(lines, style);
    if (candidates.isEmpty())
        return {};

    const QStringList lower = foldedLines(lines);
    const auto lateLine =
        static_cast<qint64>(static_cast<double>(std::max<qsizetype>(lines.size(), 1)) * 0.6);
    QSet<qint64> totalsZone;
    {
        const QList<ReceiptEvidence::Zone> zones = ReceiptEvidence::lineZones(lines);
        for (qsizetype i = 0; i < zones.size(); ++i) {
            if (zones[i] == ReceiptEvidence::Zone::totals)
                totalsZone.insert(i);
        }
    }

    const std::array<TermWeights, 3> terms{totalTerms(region), subtotalTerms(region), taxTerms(region)};
    static const std::array<TermSet, 3> vetoes{TermSet(vetoesOf("amount")), TermSet(vetoesOf("subtotal")),
                                               TermSet(vetoesOf("taxAmount"))};
    const std::array<const TermSet *, 3> termSets{&termSetOf(terms[Total]), &termSetOf(terms[Subtotal]),
                                                  &termSetOf(terms[Tax])};

    // Everything that depends only on a line is worked out once per line: a
    // long line can hold hundreds of amounts, each labelled by a prefix of it.
    std::unordered_map<qint64, LineFacts> facts;
    auto factsOf = [&](qint64 index) -> const LineFacts & {
        auto it = facts.find(index);
        if (it == facts.end())
            it = facts.try_emplace(index, lines.at(index), lower.at(index), terms, termSets, vetoes).first;
        return it->second;
    };

    // Lines that carry an amount of their own.
    std::vector<bool> money(static_cast<size_t>(lines.size()), false);
    for (const MoneyCandidateSpan &c : candidates) {
        if (c.sameLine)
            money[static_cast<size_t>(c.lineIndex)] = true;
    }
    // What the receipt vocabulary reads in each line's first label (the text
    // before its first amount, or the whole line): the figure it names in
    // any language, by whole words. Later amounts of a line share it.
    // A figure's line states one amount: the rows of a table of several
    // (a tax table's rate, net, tax and gross) are read by the lexicons
    // alone.
    // Kept only for the lines that name something: most lines are items.
    QHash<qint64, LabelReading> said;
    for (qsizetype k = 0; k < candidates.size();) {
        const MoneyCandidateSpan &c = candidates.at(k);
        qsizetype next = k + 1;
        while (next < candidates.size() && candidates.at(next).lineIndex == c.lineIndex)
            ++next;
        if (next - k == 1 && mayNameFigure(lower.at(c.lineIndex))) {
            LabelReading reading = readReceiptLabel(c.labelText(lines));
            if (reading != LabelReading{})
                said.insert(c.lineIndex, reading);
        }
        k = next;
    }
    static const LabelReading nothingSaid;
    const auto saidOf = [&said](qint64 index) -> const LabelReading & {
        if (said.isEmpty())
            return nothingSaid;
        const auto it = said.constFind(index);
        return it == said.cend() ? nothingSaid : *it;
    };
    // Cash handed over, change and rounding do not compete with a labelled
    // total: once some other line carries a total label, their amounts are
    // neither total candidates nor the largest amount of the receipt.
    const std::vector<bool> settled = settlementLines(lines, lower, money, saidOf, terms[Total]);
    auto isSettled = [&settled](qint64 index) { return settled[static_cast<size_t>(index)]; };
    const std::vector<bool> taxSummary = taxSummaryLines(lower, money);
    auto inTaxSummary = [&taxSummary](qint64 index) { return taxSummary[static_cast<size_t>(index)]; };
    // An amount printed again elsewhere is likely the total; the tax summary's
    // copies of the net amount and the tax do not count.
    QHash<qint64, QSet<qint64>> linesByAmount;
    for (const MoneyCandidateSpan &c : candidates) {
        if (!inTaxSummary(c.lineIndex))
            linesByAmount[cents(c.value)].insert(c.lineIndex);
    }
    bool labelledTotal = false;
    for (const MoneyCandidateSpan &c : candidates) {
        const LineFacts &line = factsOf(c.lineIndex);
        if (!line.vetoed[Total] && !isSettled(c.lineIndex) && !inTaxSummary(c.lineIndex) && !line.netTotal &&
            (line.finalTotal || line.bestTerm(Total, c.labelStart, c.labelLength, terms[Total]) ||
             vocabularyWeight(Total, saidOf(c.lineIndex)) > 0) &&
            !vocabularyVetoes(Total, saidOf(c.lineIndex), 0)) {
            labelledTotal = true;
            break;
        }
    }
    std::optional<double> largestSeen;
    for (const MoneyCandidateSpan &c : candidates) {
        if (!(labelledTotal && isSettled(c.lineIndex)) && !inTaxSummary(c.lineIndex))
            largestSeen = std::max(largestSeen.value_or(c.value), c.value);
    }
    const double largest = largestSeen.value_or(candidates.first().value);

    // Cash handed over less the change given back is what was paid: a total
    // candidate of that amount is confirmed.
    std::optional<double> tenderedLessChange;
    for (qsizetype k = 0; k < candidates.size() && !tenderedLessChange; ++k) {
        const MoneyCandidateSpan &change = candidates.at(k);
        if (!isSettled(change.lineIndex) || !(lower.at(change.lineIndex).contains(u"change") ||
                                              saidOf(change.lineIndex).figure == Figure::change))
            continue;
        for (qsizetype j = k - 1; j >= 0; --j) {
            const MoneyCandidateSpan &tendered = candidates.at(j);
            if (tendered.lineIndex == change.lineIndex)
                continue;
            if (isSettled(tendered.lineIndex) && tendered.value > change.value + kCentTolerance)
                tenderedLessChange = tendered.value - change.value;
            break;
        }
    }

    std::optional<qint64> roundingLine;
    for (qsizetype i = 0; i < lines.size() && !roundingLine; ++i) {
        if (settled[static_cast<size_t>(i)] &&
            (roundingWords().foundIn(lower.at(i)) || saidOf(i).figure == Figure::rounding))
            roundingLine = i;
    }

    std::array<std::vector<Option>, 3> shortlists;
    for (int field = Total; field <= Tax; ++field) {
        struct Ranked {
            qsizetype candidate;
            double score;
            std::optional<qsizetype> term;
        };
        std::vector<Ranked> ranked;
        for (qsizetype k = 0; k < candidates.size(); ++k) {
            const MoneyCandidateSpan &c = candidates.at(k);
            const LineFacts &line = factsOf(c.lineIndex);
            if (line.vetoed[field] ||
                (field == Total && ((labelledTotal && isSettled(c.lineIndex)) || inTaxSummary(c.lineIndex))))
                continue;
            std::optional<qsizetype> term = line.bestTerm(field, c.labelStart, c.labelLength, terms[field]);
            double base = term ? terms[field].at(*term).weight : 0.0;
            const LabelReading &reading = saidOf(c.lineIndex);
            if (vocabularyVetoes(field, reading, base))
                continue;
            // A figure's word of a language the region's lexicon lacks. A
            // total of one part of the goods ("Total zero rated supplies",
            // "Total (excl. VAT)") is no subtotal of the bill either.
            if (!term && !(field == Subtotal && line.netTotal))
                base = vocabularyWeight(field, reading);
            if (field == Total && line.netTotal) {
                term.reset();
                base = 0;
            } else if (field == Total && line.finalTotal) {
                base = std::max(base, kFinalTotalWeight);
            }
            const bool labelled = term || (field == Total && line.finalTotal);
            double score = c.sameLine ? base : base * 0.6;
            if (field != Total && score <= 0)
                continue;
            if (field == Tax && reading.figure == Figure::tax && reading.names(Figure::total))
                score += kTaxSumBonus;
            if (totalsZone.contains(c.lineIndex))
                score += 0.5;
            if (field == Total) {
                if (std::abs(c.value - largest) < kCentTolerance)
                    score += 1.0;
                const qsizetype repeats = linesByAmount.value(cents(c.value)).size() - 1;
                score += 0.75 * static_cast<double>(std::min<qsizetype>(repeats, 2));
                if (c.lineIndex >= lateLine)
                    score += 0.3;
                // Below a rounding adjustment, a labelled total is the rounded
                // amount that was paid.
                if (labelled && roundingLine && c.lineIndex > *roundingLine)
                    score += kRoundedTotalBonus;
                if (tenderedLessChange && !isSettled(c.lineIndex) &&
                    std::abs(*tenderedLessChange - c.value) < kCentTolerance)
                    score += kChangeConfirmed;
            }
            ranked.push_back({k, score, term});
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const Ranked &a, const Ranked &b) { return a.score > b.score; });
        if (ranked.size() > static_cast<size_t>(kShortlistLength))
            ranked.resize(kShortlistLength);
        for (const Ranked &r : ranked) {
            std::optional<QString> label;
            if (r.term)
                label = terms[field].at(*r.term).term;
            shortlists[field].emplace_back(
                Scored{candidates.at(r.candidate).toCandidate(lines), r.score, label});
        }
        shortlists[field].emplace_back(std::nullopt);
    }

    // Discounts taken off below the subtotal ("Coupon discount 3.00").
    static const TermSet discountWords(discountTerms());
    std::vector<double> discounts;
    qint64 lastLine = -1;
    bool discountLine = false;
    for (const MoneyCandidateSpan &c : candidates) {
        if (!c.sameLine || c.value <= kCentTolerance)
            continue;
        if (c.lineIndex != lastLine) {
            lastLine = c.lineIndex;
            discountLine = discountWords.foundIn(lower.at(c.lineIndex)) || saidOf(c.lineIndex).discount;
        }
        if (discountLine)
            discounts.push_back(c.value);
    }
    auto combinedScore = [&discounts](const Option &total, const Option &subtotal, const Option &tax) {
        double score = jointScore(total, subtotal, tax);
        if (discounts.empty() || !total || !subtotal || score == kImpossible)
            return score;
        // A subtotal above the total is no contradiction when a discount
        // printed on the receipt makes up the difference (with or without the
        // tax on top): the arithmetic confirms both.
        const double t = total->candidate.value;
        const double s = subtotal->candidate.value;
        if (s <= t + kCentTolerance)
            return score;
        const double x = tax ? tax->candidate.value : 0.0;
        for (const double d : discounts) {
            if (std::abs(s - d - t) < 0.02 || (tax && std::abs(s - d + x - t) < 0.02))
                return score + kDiscountConfirmed;
        }
        return score;
    };

    struct Combination {
        size_t total, subtotal, tax;
        double score;
    };
    std::vector<Combination> combinations;
    combinations.reserve(shortlists[Total].size() * shortlists[Subtotal].size() * shortlists[Tax].size());
    for (size_t t = 0; t < shortlists[Total].size(); ++t) {
        for (size_t s = 0; s < shortlists[Subtotal].size(); ++s) {
            for (size_t x = 0; x < shortlists[Tax].size(); ++x)
                combinations.push_back(
                    {t, s, x,
                     combinedScore(shortlists[Total][t], shortlists[Subtotal][s], shortlists[Tax][x])});
        }
    }

    // Only a combination above 0 can win; with none, every field stays empty.
    double best = 0;
    std::array<Option, 3> winner;
    for (const Combination &c : combinations) {
        if (c.score > best) {
            best = c.score;
            winner = {shortlists[Total][c.total], shortlists[Subtotal][c.subtotal], shortlists[Tax][c.tax]};
        }
    }

    std::array<double, 3> runnerUp{0, 0, 0};
    for (const Combination &c : combinations) {
        if (std::isnan(c.score) || c.score == kImpossible)
            continue;
        const std::array<const Option *, 3> chosen{
            &shortlists[Total][c.total], &shortlists[Subtotal][c.subtotal], &shortlists[Tax][c.tax]};
        for (int field = Total; field <= Tax; ++field) {
            if (!sameChoice(*chosen[field], winner[field]))
                runnerUp[field] = std::max(runnerUp[field], c.score);
        }
    }

    MappedFinancials out{resultOf(winner[Total], best, runnerUp[Total]),
                         resultOf(winner[Subtotal], best, runnerUp[Subtotal]),
                         resultOf(winner[Tax], best, runnerUp[Tax]),
                         {}};

    // The lines that print one amount as a figure of the bill, by what
    // their labels name.
    for (qsizetype k = 0; k < candidates.size();) {
        const MoneyCandidateSpan &c = candidates.at(k);
        qsizetype next = k + 1;
        while (next < candidates.size() && candidates.at(next).lineIndex == c.lineIndex)
            ++next;
        const bool single = next - k == 1;
        k = next;
        if (!single || inTaxSummary(c.lineIndex) || c.value <= kCentTolerance)
            continue;
        if (const std::optional<SumsFigure::Kind> kind = figureKind(factsOf(c.lineIndex), saidOf(c.lineIndex),
                                                                    c, lines, lower.at(c.lineIndex), terms)) {
            const bool negative = c.sameLine && printedAsRefund(lines.at(c.lineIndex));
            out.figures.append(SumsFigure{*kind, c.lineIndex, c.value, negative});
        }
    }
    return out;
}

} // namespace kestova::ReceiptFieldMapper
