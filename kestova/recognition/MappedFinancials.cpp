/*
 * Picks a receipt's total, subtotal and tax from the money candidates of its lines. First each
 * field scores candidates on its own, using the weight of the best term in the label, the totals
 * zone and, for the total only, being the largest, repeated or late amount. The five best per
 * field, plus an empty choice, are kept. Every combination across the three shortlists is then
 * scored by jointScore for consistency, and the highest positive one wins. Each field's confidence
 * comes from its margin over the best combination that chooses differently for that field.
 * LineFacts caches the per-line work all candidates of one line share.
 */
#include "kestova/recognition/MappedFinancials.h"

#include "kestova/recognition/FieldSpecRegistry.h"
#include "kestova/recognition/ReceiptEvidence.h"
#include "kestova/recognition/RegionalTables.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// Marks a combination that can never win; such combinations are also left out of runner-up scores.
constexpr double kImpossible = -std::numeric_limits<double>::infinity();
// Half a cent: amounts within it count as equal.
constexpr double kCentTolerance = 0.005;
constexpr qsizetype kShortlistLength = 5;

enum Field { Total = 0, Subtotal = 1, Tax = 2 };

using Option = std::optional<Scored>;

// Whole cents, halves away from zero; clamped so absurd amounts stay defined.
qint64 cents(double value)
{
    // Halves round away from zero: 0.125 gives 13 cents and -0.125 gives -13.
    const double scaled = std::round(value * 100.0);
    constexpr double limit = 9.0e18;
    return static_cast<qint64>(std::clamp(scaled, -limit, limit));
}

QStringList vetoesOf(const char *field)
{
    // A field with no spec has no vetoes.
    const std::optional<FieldSpecRegistry::FieldSpec> spec =
        FieldSpecRegistry::spec(QString::fromUtf8(field));
    return spec ? spec->vetoes : QStringList();
}

bool containsAny(const QString &lower, const QStringList &words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return lower.contains(w); });
}

bool sameChoice(const Option &a, const Option &b)
{
    // Two choices match when both are empty or both have the same amount in cents, even if they
    // come from different lines.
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
    LineFacts(const QString &line, const std::array<TermWeights, 3> &terms,
              const std::array<QStringList, 3> &vetoes)
        : m_line(line), m_lower(lowercased(line))
    {
        // Lower-casing that changes the length (a few letters map to two) breaks
        // the position correspondence; such lines take the plain path.
        m_aligned = m_lower.size() == m_line.size();
        while (m_labelStart < m_line.size() &&
               (m_line.at(m_labelStart) == u' ' || m_line.at(m_labelStart) == u'\t' ||
                m_line.at(m_labelStart).category() == QChar::Separator_Space))
            ++m_labelStart;
        // A veto word anywhere on the line removes all of that line's candidates for the field.
        // Each term's position is its first occurrence from the label start, or -1 if it does not
        // occur.
        for (size_t field = 0; field < 3; ++field) {
            vetoed[field] = containsAny(m_lower, vetoes[field]);
            if (m_aligned) {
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
        // end of the leading spaces is the first inside any label.
        const bool fast = m_aligned && (start == m_labelStart || (start == 0 && length == m_line.size()));
        const QString lowerLabel = fast ? QString() : lowercased(m_line.mid(start, length));
        const qsizetype end = start + length;
        std::optional<qsizetype> best;
        double weight = 0;
        for (qsizetype i = 0; i < terms.size(); ++i) {
            const TermWeight &t = terms.at(i);
            // Only a strictly heavier term replaces the current best, so earlier terms win ties
            // and a zero-weight term never wins.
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

private:
    QString m_line;
    QString m_lower;
    bool m_aligned = false;
    qsizetype m_labelStart = 0;
    std::array<std::vector<qsizetype>, 3> m_termAt;
};

FieldResult resultOf(const Option &option, double best, double runnerUp)
{
    // Empty choices and amounts of half a cent or less give an empty result.
    if (!option || option->candidate.value <= kCentTolerance)
        return {};
    const double margin = best - runnerUp;
    FieldResult r;
    r.value = option->candidate.value;
    r.score = option->score;
    r.sourceLabel = option->label;
    r.lineIndex = option->candidate.lineIndex;
    // With best 5.5 and runner-up 4.0 the margin is 1.5 and the confidence is 0.5. A margin of 3
    // or more gives 1, and a margin of zero or less gives 0.3.
    r.confidence = margin <= 0 ? 0.3 : std::min(margin / 3.0, 1.0);
    return r;
}

} // namespace

// Two fields on the same line make the combination impossible, and so does a tax at or above the
// total. A subtotal above the total costs 2. When subtotal + tax is within 0.02 of the total, and
// the subtotal is not above it, the score gains 2.5; a subtotal below the tax costs 1.5. For
// example, total 10.80, subtotal 10.00 and tax 0.80 gain the 2.5.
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
    const QList<MoneyCandidateSpan> candidates = moneyCandidateSpans(lines);
    if (candidates.isEmpty())
        return {};

    // linesByAmount counts how many distinct lines hold each amount in cents; a repeat on the same
    // line does not count.
    double largest = candidates.first().value;
    QHash<qint64, QSet<qint64>> linesByAmount;
    for (const MoneyCandidateSpan &c : candidates) {
        largest = std::max(largest, c.value);
        linesByAmount[cents(c.value)].insert(c.lineIndex);
    }
    const auto lateLine =
        static_cast<qint64>(static_cast<double>(std::max<qsizetype>(lines.size(), 1)) * 0.6);
    const QSet<qint64> totalsZone = ReceiptEvidence::totalsLineIndices(ReceiptEvidence::build(lines));

    const std::array<TermWeights, 3> terms{totalTerms(region), subtotalTerms(region), taxTerms(region)};
    const std::array<QStringList, 3> vetoes{vetoesOf("amount"), vetoesOf("subtotal"), vetoesOf("taxAmount")};

    // Everything that depends only on a line is worked out once per line: a
    // long line can hold hundreds of amounts, each labelled by a prefix of it.
    std::unordered_map<qint64, LineFacts> facts;
    // Facts are built on first use only. std::unordered_map keeps references to its elements valid
    // when it inserts, so the returned reference outlives later calls.
    auto factsOf = [&](qint64 index) -> const LineFacts & {
        auto it = facts.find(index);
        if (it == facts.end())
            it = facts.try_emplace(index, lines.at(index), terms, vetoes).first;
        return it->second;
    };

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
            if (line.vetoed[field])
                continue;
            const std::optional<qsizetype> term =
                line.bestTerm(field, c.labelStart, c.labelLength, terms[field]);
            const double base = term ? terms[field].at(*term).weight : 0.0;
            // An amount taken from a line below its label gets 0.6 of the term's weight.
            double score = c.sameLine ? base : base * 0.6;
            // Subtotal and tax need a matching term, but a total may still be chosen on amount
            // clues alone.
            if (field != Total && score <= 0)
                continue;
            if (totalsZone.contains(c.lineIndex))
                score += 0.5;
            if (field == Total) {
                if (std::abs(c.value - largest) < kCentTolerance)
                    score += 1.0;
                // Each other line with the same amount adds 0.75, up to two lines (1.5 in all).
                const qsizetype repeats = linesByAmount.value(cents(c.value)).size() - 1;
                score += 0.75 * static_cast<double>(std::min<qsizetype>(repeats, 2));
                if (c.lineIndex >= lateLine)
                    score += 0.3;
            }
            ranked.push_back({k, score, term});
        }
        // A stable sort keeps candidates with equal scores in line order, so the earlier one stays
        // in the shortlist.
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
        // The empty option lets a field stay unset when no candidate of it fits the others.
        shortlists[field].emplace_back(std::nullopt);
    }

    struct Combination {
        size_t total, subtotal, tax;
        double score;
    };
    std::vector<Combination> combinations;
    // Each shortlist holds at most 6 options, so there are at most 216 combinations.
    combinations.reserve(shortlists[Total].size() * shortlists[Subtotal].size() * shortlists[Tax].size());
    for (size_t t = 0; t < shortlists[Total].size(); ++t) {
        for (size_t s = 0; s < shortlists[Subtotal].size(); ++s) {
            for (size_t x = 0; x < shortlists[Tax].size(); ++x)
                combinations.push_back(
                    {t, s, x, jointScore(shortlists[Total][t], shortlists[Subtotal][s], shortlists[Tax][x])});
        }
    }

    // Only a combination above 0 can win; with none, every field stays empty.
    double best = 0;
    std::array<Option, 3> winner;
    for (const Combination &c : combinations) {
        // Only a strictly higher score replaces the winner, so on a tie the first combination in
        // total, subtotal, tax shortlist order stays.
        if (c.score > best) {
            best = c.score;
            winner = {shortlists[Total][c.total], shortlists[Subtotal][c.subtotal], shortlists[Tax][c.tax]};
        }
    }

    std::array<double, 3> runnerUp{0, 0, 0};
    for (const Combination &c : combinations) {
        // Impossible and NaN scores never serve as runner-ups.
        if (std::isnan(c.score) || c.score == kImpossible)
            continue;
        const std::array<const Option *, 3> chosen{
            &shortlists[Total][c.total], &shortlists[Subtotal][c.subtotal], &shortlists[Tax][c.tax]};
        for (int field = Total; field <= Tax; ++field) {
            // The winner itself never counts here. A field with no differing combination keeps a
            // runner-up of 0, so its margin is the whole best score.
            if (!sameChoice(*chosen[field], winner[field]))
                runnerUp[field] = std::max(runnerUp[field], c.score);
        }
    }

    return {resultOf(winner[Total], best, runnerUp[Total]),
            resultOf(winner[Subtotal], best, runnerUp[Subtotal]), resultOf(winner[Tax], best, runnerUp[Tax])};
}

} // namespace kestova::ReceiptFieldMapper
