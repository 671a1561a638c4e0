#include "kestova/reading/TextResult.h"

#include "kestova/reading/FieldSpecRegistry.h"
#include "kestova/reading/NumberShapes.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/TextNormalizers.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

ZoneMap zoneMap(const QStringList &lines)
{
    ZoneMap zones;
    const QList<ReceiptEvidence::Zone> zoneOfLine = ReceiptEvidence::lineZones(lines);
    for (qsizetype i = 0; i < zoneOfLine.size(); ++i) {
        zones.insert(i, zoneOfLine[i]);
    }
    return zones;
}

TextResult bestTextResult(const QList<TextCandidate> &candidates)
{
    if (candidates.isEmpty()) {
        return {};
    }
    qsizetype best = 0;
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        if (candidates[i].score > candidates[best].score) {
            best = i;
        }
    }
    const TextCandidate &winner = candidates[best];
    std::optional<double> competitor;
    for (const TextCandidate &c : candidates) {
        if (c.value != winner.value && (!competitor || c.score > *competitor)) {
            competitor = c.score;
        }
    }
    double confidence = 0;
    if (!competitor) {
        confidence = std::max(0.8, std::min(winner.score / 3.0, 1.0));
    } else {
        const double margin = winner.score - *competitor;
        confidence = margin <= 0 ? 0.3 : std::min(margin / 3.0, 1.0);
    }
    return {winner.value, winner.score, confidence, winner.lineIndex};
}

double zonePrior(const QMap<QString, double> &zonePriors, const ZoneMap &zones, qint64 index)
{
    const auto zone = zones.constFind(index);
    if (zone == zones.cend()) {
        return 0;
    }
    return zonePriors.value(ReceiptEvidence::rawValue(*zone), 0.0);
}

namespace {

// Short words that label a number ("INV No.: 2086417", "Rechnung Nr 88"):
// the identifier is what follows them, never the word itself. "Number" in
// full is a stop word instead: a line it is captured from gives nothing.
bool isNumberLabel(const QString &word)
{
    static const QSet<QString> labels{u"no"_s, u"nr"_s, u"nbr"_s, u"num"_s, u"nos"_s};
    return labels.contains(lowercased(word));
}

// An identifier found in line[start, end), with the groups of three or more
// digits that follow it one blank apart ("0012 3456", "AB2207 15530"): the
// whole printed number. A group that is not digits alone (a date, an amount,
// a word) ends it.
struct FoundIdentifier {
    QString value;
    qsizetype start = 0;
    qsizetype end = 0;
    // Found after a label word ("INV No.: 2093381"): its shape is its own.
    bool afterLabel = false;
};

FoundIdentifier joinedIdentifier(const QString &line, qsizetype start, qsizetype end)
{
    constexpr int kMostJoinedGroups = 3;
    qsizetype joined = end;
    for (int group = 0; group < kMostJoinedGroups; ++group) {
        if (joined + 1 >= line.size() || line.at(joined) != u' ' || !line.at(joined - 1).isLetterOrNumber())
            break;
        qsizetype next = joined + 1;
        while (next < line.size() && line.at(next).isDigit())
            ++next;
        const bool endsPiece = next == line.size() || line.at(next).isSpace();
        if (next - (joined + 1) < 3 || !endsPiece)
            break;
        joined = next;
    }
    return {line.mid(start, joined - start), start, joined};
}

// The identifier a pattern captured in group `g` of `line`; when it captured
// a label word, the identifier after the label and its punctuation, in the
// same shape; none when nothing follows.
std::optional<FoundIdentifier> identifierAt(const QString &line, const RegexPattern::Match &m, int g)
{
    if (!isNumberLabel(m.captured(g)))
        return joinedIdentifier(line, m.start(g), m.end(g));
    static const RegexPattern following(
        uR"re(\G[\s.:#\x{2116}\-]*([A-Za-z0-9][A-Za-z0-9\-/_]*\d[A-Za-z0-9\-/_]*))re"_s);
    const auto next = following.firstMatch(line, m.end(g));
    if (!next || !next->hasGroup(1) || isNumberLabel(next->captured(1)))
        return std::nullopt;
    FoundIdentifier found = joinedIdentifier(line, next->start(1), next->end(1));
    found.afterLabel = true;
    return found;
}

// The whole printed word around text[start, end): a capture may stop where
// the printed number goes on ("123456" of "123456-K").
QString printedWord(const QString &text, qsizetype start, qsizetype end)
{
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return text.mid(start, end - start);
}

// An identifier holds a digit and is not a date; one printed as a company
// registration number belongs to the document only where a label names it.
bool fitsIdentifier(const IDPattern &pattern, const QString &value, const QString &printed)
{
    if (digitCount(value) == 0 || isNumericDate(value))
        return false;
    return pattern.namesNumber || !isCompanyRegistrationNumber(printed);
}

} // namespace

TextResult bestID(const QString &field, const QList<IDPattern> &patterns, const QStringList &lines,
                  const ZoneMap &zones)
{
    const std::optional<FieldSpecRegistry::FieldSpec> spec = FieldSpecRegistry::spec(field);
    if (!spec || !spec->solverEnabled) {
        return {};
    }
    const QSet<QString> &stopWords = idStopWords();
    const RegexPattern &shape = idShapeRegex();
    // Most lines hold no pattern's cue word: one look for all of them rules
    // such a line out for every pattern with cues.
    QStringList allCues;
    for (const IDPattern &pattern : patterns) {
        if (pattern.cues)
            allCues += pattern.cues->terms();
    }
    const TermSet &anyCue = TermSet::of(allCues);
    // The lower-cased text of each plain ASCII line, for the patterns' cue
    // words; other lines are always searched.
    const QStringList lowered = lowercasedLines(lines);
    std::vector<std::optional<QString>> asciiLower(static_cast<size_t>(lines.size()));
    std::vector<bool> cued(static_cast<size_t>(lines.size()), true);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (isPlainAscii(line)) {
            asciiLower[static_cast<size_t>(i)] = lowered[i];
            cued[static_cast<size_t>(i)] = anyCue.foundIn(lowered[i]);
        }
    }
    QList<TextCandidate> candidates;
    for (const IDPattern &pattern : patterns) {
        double w = 0;
        for (const TermWeight &t : spec->lexicon) {
            if (t.term == pattern.term) {
                w = t.weight;
                break;
            }
        }
        if (w <= 0) {
            continue;
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const std::optional<QString> &lower = asciiLower[static_cast<size_t>(i)];
            if (pattern.cues && lower && (!cued[static_cast<size_t>(i)] || !pattern.cues->foundIn(*lower))) {
                continue;
            }
            // Worked out only for a line that gives a candidate.
            auto prior = [&] { return zonePrior(spec->zonePriors, zones, i); };
            if (pattern.inlinePattern) {
                if (const auto m = pattern.inlinePattern->firstMatch(lines[i])) {
                    for (int g = 1; g <= m->groupCount(); ++g) {
                        if (!m->hasGroup(g) || m->captured(g).isEmpty()) {
                            continue;
                        }
                        const std::optional<FoundIdentifier> found = identifierAt(lines[i], *m, g);
                        if (found && !stopWords.contains(lowercased(found->value))) {
                            const QString printed = found->afterLabel
                                                        ? found->value
                                                        : printedWord(lines[i], found->start, found->end);
                            if (fitsIdentifier(pattern, found->value, printed))
                                candidates.append({found->value, w + prior(), i});
                        }
                        break;
                    }
                }
            }
            if (pattern.nextLineLabel && i + 1 < lines.size()) {
                const QString label = trimmedSpaces(lines[i]);
                if (pattern.nextLineLabel->matches(label)) {
                    const QString next = trimmedSpaces(lines[i + 1]);
                    if (shape.matches(next) && !stopWords.contains(lowercased(next)) &&
                        fitsIdentifier(pattern, next, next)) {
                        candidates.append({next, 0.6 * w + prior(), i});
                    }
                }
            }
        }
    }
    return bestTextResult(candidates);
}

} // namespace kestova::ReceiptFieldMapper
