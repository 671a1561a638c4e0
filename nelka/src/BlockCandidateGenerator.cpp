/*
 * Builds the candidates the engine scores for each field family from one receipt's tokens. Each
 * generator with input builds a Facts summary (tokens grouped by lineID, line count, median glyph
 * height, the lines that hold money) and derives its features from it. The money, date and id
 * generators make one candidate per token of that kind. The line and block generators sort each
 * line left to right, cut it at wide horizontal gaps, and the block generator then joins
 * consecutive runs between money lines into windows. candidates() dispatches by family and marks
 * stop-label hits; the email, URL and phone tests serve both the features and valueText, and every
 * feature is made finite before a candidate is returned.
 */
#include "nelka/BlockCandidateGenerator.h"

#include "nelka/NelkaText.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace nelka {

namespace {

using Kind = NelkaToken::Kind;

// Facts about one receipt shared by the generators, built once per call.
struct Facts {
    // lineID -> indices into the token list, in token-list order; ascending ids.
    std::map<qint64, QList<qsizetype>> lines;
    // Largest lineID + 1; 1 for an empty list. Kept as a double so extreme ids
    // cannot overflow.
    double lineCount = 1;
    // Upper median of the positive, finite box heights: for heights 1, 2, 3, 4 it takes index 4 /
    // 2 = 2, giving 3. It stays 0 when no token has a usable box, which turns off gap splitting
    // and the glyph-size features.
    double medianGlyph = 0;
    // First and last line holding a money token. Without money they become lineCount and -1, so
    // every line counts as beforeValues and afterValues and none as inValues.
    double firstMoneyLine = 0;
    double lastMoneyLine = -1;

    // Walks the tokens once, in list order, so each line's index list keeps the token order that
    // lineTokens and the generators rely on.
    explicit Facts(const QList<NelkaToken> &tokens)
    {
        std::vector<double> heights;
        bool anyMoney = false;
        double maxLine = 0;
        bool anyToken = false;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const NelkaToken &t = tokens[i];
            lines[t.lineID].append(i);
            const double lid = static_cast<double>(t.lineID);
            maxLine = anyToken ? std::max(maxLine, lid) : lid;
            anyToken = true;
            if (t.box && t.box->h > 0 && std::isfinite(t.box->h))
                heights.push_back(t.box->h);
            if (t.kind == Kind::money) {
                firstMoneyLine = anyMoney ? std::min(firstMoneyLine, lid) : lid;
                lastMoneyLine = anyMoney ? std::max(lastMoneyLine, lid) : lid;
                anyMoney = true;
            }
        }
        // lineCount drops below 1 only when every lineID is negative (a largest id of -1 gives 0);
        // lineCandidates and blockCandidates return nothing then.
        lineCount = anyToken ? maxLine + 1 : 1;
        if (!anyMoney) {
            firstMoneyLine = lineCount;
            lastMoneyLine = -1;
        }
        // Sorting a copy keeps the tokens untouched; only the median element is read.
        if (!heights.empty()) {
            std::sort(heights.begin(), heights.end());
            medianGlyph = heights[heights.size() / 2];
        }
    }

    double relpos(qint64 line) const
    {
        return lineCount >= 2 ? static_cast<double>(line) / (lineCount - 1) : 0.0;
    }

    // The tokens of one line in list order; empty for a line id that no token has, which the
    // look-back of tokenCandidates can reach.
    QList<NelkaToken> lineTokens(const QList<NelkaToken> &tokens, qint64 line) const
    {
        QList<NelkaToken> out;
        const auto it = lines.find(line);
        if (it == lines.end())
            return out;
        for (const qsizetype i : it->second)
            out.append(tokens[i]);
        return out;
    }
};

double flag(bool b)
{
    return b ? 1.0 : 0.0;
}

// Any feature that came out non-finite (extreme amounts, broken boxes) reads as 0.
void sanitize(FeatureDictionary &features)
{
    for (auto it = features.begin(); it != features.end(); ++it) {
        if (!std::isfinite(it.value()))
            it.value() = 0;
    }
}

// Token texts joined by single spaces, the text a line or block candidate carries and the form
// compared against the stop set.
QString joined(const QList<NelkaToken> &tokens)
{
    QStringList texts;
    texts.reserve(tokens.size());
    for (const NelkaToken &t : tokens)
        texts.append(t.text);
    return texts.join(QLatin1Char(' '));
}

// Splits only at spaces and tabs, so punctuation stays inside a word for the email, URL and phone
// tests.
QStringList wordsOf(const QString &text)
{
    return text::splitWords(text, u" \t");
}

// Unboxed tokens and NaN positions sort as 0, which keeps the comparison a strict weak ordering.
double sortX(const NelkaToken &t)
{
    if (!t.box || std::isnan(t.box->x))
        return 0;
    return t.box->x;
}

// Stable, so tokens with equal keys (all unboxed ones, for instance) keep their reading order.
QList<NelkaToken> leftToRight(QList<NelkaToken> tokens)
{
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const NelkaToken &a, const NelkaToken &b) { return sortX(a) < sortX(b); });
    return tokens;
}

QList<QList<NelkaToken>> segments(const QList<NelkaToken> &line, double gapThreshold)
{
    QList<QList<NelkaToken>> out;
    QList<NelkaToken> current;
    for (qsizetype k = 0; k < line.size(); ++k) {
        if (k > 0 && gapThreshold > 0 && line[k - 1].box && line[k].box) {
            const NelkaBox &prev = *line[k - 1].box;
            const double gap = line[k].box->x - (prev.x + prev.w);
            if (gap > gapThreshold && !current.isEmpty()) {
                out.append(current);
                current.clear();
            }
        }
        current.append(line[k]);
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// Mean of the piece's usable heights, 0 when none has one; compared with the receipt's median in
// glyphHRel and isLargeLine.
double meanGlyph(const QList<NelkaToken> &tokens)
{
    double sum = 0;
    int n = 0;
    for (const NelkaToken &t : tokens) {
        if (t.box && t.box->h > 0 && std::isfinite(t.box->h)) {
            sum += t.box->h;
            ++n;
        }
    }
    return n > 0 ? sum / n : 0.0;
}

// An empty text passes; the callers require at least two characters before asking.
bool allLetters(QStringView s)
{
    for (const char32_t c : text::codePoints(s)) {
        if (!text::isLetter(c))
            return false;
    }
    return true;
}

bool isLetterOrDigit(char32_t c)
{
    return text::isLetter(c) || text::isNumber(c);
}

// The sixteen shape features of a line piece or block window.
FeatureDictionary shapeFeatures(const Facts &facts, qint64 line, const QList<NelkaToken> &piece,
                                const QString &text, bool isBlock)
{
    FeatureDictionary f;
    const double L = static_cast<double>(line);
    const double chars = static_cast<double>(text::characterCount(text));
    const double digits = static_cast<double>(text::numberCount(text));
    double letters = 0, upper = 0;
    for (const char32_t c : text::codePoints(text)) {
        if (text::isLetter(c)) {
            ++letters;
            upper += text::isUpper(c) ? 1 : 0;
        }
    }
    bool anyWord = false, anyMoney = false;
    for (const NelkaToken &t : piece) {
        anyWord = anyWord || t.kind == Kind::word;
        anyMoney = anyMoney || t.kind == Kind::money;
    }
    const double mean = meanGlyph(piece);
    f.insert(QStringLiteral("relpos"), facts.relpos(line));
    // isTop uses the first three lines here, while tokenCandidates counts the first four.
    f.insert(QStringLiteral("isTop"), flag(L < 3));
    f.insert(QStringLiteral("isBottom"), flag(L >= facts.lineCount - 3));
    f.insert(QStringLiteral("nWordsLine"), static_cast<double>(piece.size()));
    // Character count capped at 60 and scaled: 30 characters give 0.5, anything from 60 up gives
    // 1.
    f.insert(QStringLiteral("nChars"), std::min(chars, 60.0) / 60.0);
    f.insert(QStringLiteral("digitFrac"), chars > 0 ? digits / chars : 0.0);
    f.insert(QStringLiteral("capsFrac"), letters > 0 ? upper / letters : 0.0);
    f.insert(QStringLiteral("hasEmail"), flag(BlockCandidateGenerator::looksLikeEmail(text)));
    f.insert(QStringLiteral("hasURL"), flag(BlockCandidateGenerator::looksLikeURL(text)));
    // The phone shape counts only when the piece holds at least one word token, so a piece made of
    // date or id tokens alone never sets it.
    f.insert(QStringLiteral("hasPhone"), flag(BlockCandidateGenerator::hasPhoneShape(text) && anyWord));
    // Always 0 for blocks, whose runs already exclude every money line.
    f.insert(QStringLiteral("hasMoney"), flag(!isBlock && anyMoney));
    f.insert(QStringLiteral("beforeValues"), flag(L < facts.firstMoneyLine));
    f.insert(QStringLiteral("inValues"), flag(L >= facts.firstMoneyLine && L <= facts.lastMoneyLine));
    f.insert(QStringLiteral("afterValues"), flag(L > facts.lastMoneyLine));
    f.insert(QStringLiteral("glyphHRel"), facts.medianGlyph > 0 ? mean / facts.medianGlyph : 0.0);
    // With a median of 0.02, a piece whose mean height reaches 0.025 counts as large.
    f.insert(QStringLiteral("isLargeLine"), flag(facts.medianGlyph > 0 && mean >= 1.25 * facts.medianGlyph));
    return f;
}

// One gap segment of a line without money; group counts the money or blank lines seen before it,
// and only runs of one group may be joined into a block.
struct Run {
    QList<NelkaToken> toks;
    qint64 lid = 0;
    int group = 0;
};

} // namespace

// Each family's generator reads only the tokens (the block one also the stop set), so the same
// tokens always give the same candidates in the same order.
QList<NelkaCandidate> BlockCandidateGenerator::candidates(NelkaCandidateFamily family,
                                                          const QList<NelkaToken> &tokens,
                                                          const QSet<QString> &stopSet)
{
    QList<NelkaCandidate> out;
    switch (family) {
    case NelkaCandidateFamily::money:
        out = moneyCandidates(tokens);
        break;
    case NelkaCandidateFamily::line:
        out = lineCandidates(tokens);
        break;
    case NelkaCandidateFamily::date:
        out = tokenCandidates(tokens, NelkaToken::Kind::date);
        break;
    case NelkaCandidateFamily::id:
        out = tokenCandidates(tokens, NelkaToken::Kind::id);
        break;
    case NelkaCandidateFamily::block:
        out = blockCandidates(tokens, stopSet);
        break;
    }
    // stopHit is added only on a hit; candidates that miss carry no such key rather than a 0.
    if (!stopSet.isEmpty()) {
        for (NelkaCandidate &c : out) {
            if (stopSet.contains(text::comparisonForm(c.text)))
                c.features.insert(QStringLiteral("stopHit"), 1.0);
        }
    }
    return out;
}

// Labels whose comparison form is empty (punctuation only) are dropped; labels that reduce to the
// same form merge into one entry.
QSet<QString> BlockCandidateGenerator::stopSetOf(const QStringList &stopLabels)
{
    QSet<QString> out;
    for (const QString &label : stopLabels) {
        QString form = text::comparisonForm(label);
        if (!form.isEmpty())
            out.insert(std::move(form));
    }
    return out;
}

// One candidate per money token in list order; its label is the words of the token's line.
QList<NelkaCandidate> BlockCandidateGenerator::moneyCandidates(const QList<NelkaToken> &tokens)
{
    QList<qsizetype> moneyIdx;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::money)
            moneyIdx.append(i);
    }
    if (moneyIdx.isEmpty())
        return {};
    // Facts is built only after a money token is found, so a receipt without one costs a single
    // scan.
    const Facts facts(tokens);

    std::vector<double> values;
    for (const qsizetype i : moneyIdx) {
        // Only finite amounts take part, so ranks and extremes stay ordered.
        if (tokens[i].value && std::isfinite(*tokens[i].value))
            values.push_back(*tokens[i].value);
    }
    // When no amount is finite, largest and smallest stay 0, so a token without a value (read as
    // 0) counts as both the largest and the smallest.
    double largest = 0, smallest = 0;
    if (!values.empty()) {
        largest = *std::max_element(values.begin(), values.end());
        smallest = *std::min_element(values.begin(), values.end());
    }
    // Distinct finite amounts in descending order, used by rankOf below.
    std::vector<double> distinct = values;
    std::sort(distinct.begin(), distinct.end(), std::greater<>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // Descending, so a binary search finds the rank (NaN is never in the list).
    const auto rankOf = [&](double amount) -> double {
        const auto it = std::lower_bound(distinct.begin(), distinct.end(), amount, std::greater<>());
        if (it == distinct.end() || *it != amount || distinct.size() < 2)
            return 0;
        // Rank scaled to 0 to 1 from the largest down: distinct amounts 50, 20, 5 give 0, 0.5 and
        // 1. An amount not in the list, or a receipt with fewer than two distinct amounts, gives
        // 0.
        return static_cast<double>(it - distinct.begin()) / static_cast<double>(distinct.size() - 1);
    };

    // What a money token needs of its line, worked out once per line: a line
    // of thousands of amounts costs its length once, not once per amount.
    struct LineSummary {
        QString labelText;
        int nMoney = 0;
        int nWords = 0;
        qsizetype nTokens = 0;
        bool hasPct = false;
        std::optional<double> maxCx;
        std::optional<NelkaToken> lastMoney;
    };
    QHash<qint64, LineSummary> summaries;
    // The returned reference is read only before the next call, since a later insertion may rehash
    // the table and move its entries.
    const auto summaryOf = [&](qint64 lineID) -> const LineSummary & {
        auto it = summaries.find(lineID);
        if (it != summaries.end())
            return *it;
        LineSummary sum;
        QStringList words;
        const auto found = facts.lines.find(lineID);
        if (found != facts.lines.end()) {
            for (const qsizetype i : found->second) {
                const NelkaToken &t = tokens[i];
                ++sum.nTokens;
                if (t.kind == Kind::word)
                    words.append(t.text);
                if (t.kind == Kind::percent)
                    sum.hasPct = true;
                if (t.kind == Kind::money) {
                    ++sum.nMoney;
                    sum.lastMoney = t;
                    if (t.box)
                        sum.maxCx = sum.maxCx ? std::max(*sum.maxCx, t.box->centerX()) : t.box->centerX();
                }
            }
        }
        sum.nWords = int(words.size());
        sum.labelText = words.join(QLatin1Char(' '));
        return *summaries.insert(lineID, std::move(sum));
    };

    QList<NelkaCandidate> out;
    out.reserve(moneyIdx.size());
    for (qsizetype m = 0; m < moneyIdx.size(); ++m) {
        const NelkaToken &tok = tokens[moneyIdx[m]];
        const LineSummary &line = summaryOf(tok.lineID);
        const int nMoney = line.nMoney;
        const bool hasPct = line.hasPct;
        const std::optional<double> &maxCx = line.maxCx;
        const NelkaToken *lastMoney = line.lastMoney ? &*line.lastMoney : nullptr;
        // A token without a value scores as an amount of 0 in every value feature.
        const double amount = tok.value.value_or(0.0);

        NelkaCandidate c;
        c.family = NelkaCandidateFamily::money;
        c.value = tok.value;
        c.text = tok.text;
        c.labelText = line.labelText;
        c.lineID = tok.lineID;
        c.box = tok.box;
        FeatureDictionary &f = c.features;
        f.insert(QStringLiteral("colFrac"), tok.box ? tok.box->centerX() : 0.0);
        f.insert(QStringLiteral("yPos"), tok.box ? tok.box->centerY() : 0.0);
        // Set when the token's centre lies within 1e-6 of the rightmost money centre of its line;
        // 0 for unboxed tokens.
        f.insert(QStringLiteral("isRightmostBox"),
                 flag(tok.box && maxCx && std::abs(tok.box->centerX() - *maxCx) < 0.000001));
        f.insert(QStringLiteral("relpos"), facts.relpos(tok.lineID));
        f.insert(QStringLiteral("valueFrac"), largest > 0 ? amount / largest : 0.0);
        f.insert(QStringLiteral("valueRankDesc"), rankOf(amount));
        f.insert(QStringLiteral("isMaxValue"), flag(amount == largest));
        f.insert(QStringLiteral("isMinValue"), flag(amount == smallest));
        f.insert(QStringLiteral("nMoneyLine"), nMoney);
        f.insert(QStringLiteral("nTokensLine"), static_cast<double>(line.nTokens));
        f.insert(QStringLiteral("nWordsLine"), static_cast<double>(line.nWords));
        f.insert(QStringLiteral("hasPct"), flag(hasPct));
        // Compares text and value with the line's last money token in list order, so a repeated
        // identical amount on that line also gets 1.
        f.insert(QStringLiteral("isRightmostMoney"),
                 flag(lastMoney && lastMoney->text == tok.text && lastMoney->value == tok.value));
        // Only the last money token of the whole list gets 1.
        f.insert(QStringLiteral("isLastMoneyReceipt"), flag(m == moneyIdx.size() - 1));
        sanitize(f);
        out.append(std::move(c));
    }
    return out;
}

// Date and id candidates: one per token of `kind`, labelled by the words of its line.
QList<NelkaCandidate> BlockCandidateGenerator::tokenCandidates(const QList<NelkaToken> &tokens,
                                                               NelkaToken::Kind kind)
{
    QList<qsizetype> kindIdx;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == kind)
            kindIdx.append(i);
    }
    if (kindIdx.isEmpty())
        return {};
    const Facts facts(tokens);
    // Digit counts kept by position so digitRun can scale each one: 8 digits against a longest of
    // 10 gives 0.8.
    QList<qsizetype> digitCounts;
    qsizetype maxDigits = 0;
    for (const qsizetype i : kindIdx) {
        const qsizetype d = text::numberCount(tokens[i].text);
        digitCounts.append(d);
        maxDigits = std::max(maxDigits, d);
    }
    // Each line's words once, however many tokens of the kind it holds.
    QHash<qint64, QString> labels;
    const auto labelOfLine = [&](qint64 line) -> const QString & {
        auto it = labels.find(line);
        if (it != labels.end())
            return *it;
        QStringList words;
        for (const NelkaToken &t : facts.lineTokens(tokens, line)) {
            if (t.kind == Kind::word)
                words.append(t.text);
        }
        return *labels.insert(line, words.join(QLatin1Char(' ')));
    };

    QList<NelkaCandidate> out;
    out.reserve(kindIdx.size());
    const qsizetype n = kindIdx.size();
    for (qsizetype k = 0; k < n; ++k) {
        const NelkaToken &tok = tokens[kindIdx[k]];
        QString label = labelOfLine(tok.lineID);
        // A token on a line without words borrows the words of up to two lines above, stopping at
        // the first that has some; the bound check keeps lineID - back from overflowing at the
        // smallest qint64.
        for (qint64 back = 1; back <= 2 && label.isEmpty(); ++back) {
            if (tok.lineID < std::numeric_limits<qint64>::min() + back)
                break;
            label = labelOfLine(tok.lineID - back);
        }
        NelkaCandidate c;
        c.family = kind == Kind::date ? NelkaCandidateFamily::date : NelkaCandidateFamily::id;
        c.text = tok.text;
        c.labelText = label;
        c.lineID = tok.lineID;
        c.box = tok.box;
        c.features.insert(QStringLiteral("relpos"), facts.relpos(tok.lineID));
        // Order among the tokens of this kind: the third of five gets 2 / 4 = 0.5, a lone one 0.
        c.features.insert(QStringLiteral("isTop"), flag(tok.lineID < 4));
        c.features.insert(QStringLiteral("orderFrac"),
                          n >= 2 ? static_cast<double>(k) / static_cast<double>(n - 1) : 0.0);
        c.features.insert(QStringLiteral("digitRun"),
                          maxDigits > 0 ? static_cast<double>(digitCounts[k]) / static_cast<double>(maxDigits)
                                        : 0.0);
        sanitize(c.features);
        out.append(std::move(c));
    }
    return out;
}

QList<QList<NelkaToken>> BlockCandidateGenerator::splitAtContacts(const QList<NelkaToken> &segment)
{
    QList<bool> contact;
    int contacts = 0;
    for (const NelkaToken &t : segment) {
        const bool isContact = looksLikeEmail(t.text) || looksLikeURL(t.text) || hasPhoneShape(t.text);
        contact.append(isContact);
        contacts += isContact ? 1 : 0;
    }
    if (contacts < 2)
        return {segment};
    QList<QList<NelkaToken>> out;
    QList<NelkaToken> current;
    for (qsizetype i = 0; i < segment.size(); ++i) {
        // A contact at the start does not leave an empty piece before it.
        if (contact[i] && !current.isEmpty()) {
            out.append(current);
            current.clear();
        }
        current.append(segment[i]);
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// One candidate per non-blank piece of each line, lines in ascending id order, pieces left to
// right.
QList<NelkaCandidate> BlockCandidateGenerator::lineCandidates(const QList<NelkaToken> &tokens)
{
    const Facts facts(tokens);
    if (facts.lineCount < 1)
        return {};
    // Gaps wider than four median glyph heights separate columns; 0 when no box has a height, so
    // lines are not split.
    const double gapThreshold = 4 * facts.medianGlyph;
    QList<NelkaCandidate> out;
    for (const auto &[line, indices] : facts.lines) {
        QList<NelkaToken> lineToks;
        for (const qsizetype i : indices)
            lineToks.append(tokens[i]);
        for (const QList<NelkaToken> &segment : segments(leftToRight(lineToks), gapThreshold)) {
            for (const QList<NelkaToken> &piece : splitAtContacts(segment)) {
                const QString text = joined(piece);
                if (text.trimmed().isEmpty())
                    continue;
                NelkaCandidate c;
                c.family = NelkaCandidateFamily::line;
                c.text = text;
                c.labelText = text;
                c.lineID = line;
                // Box of the leftmost token after sorting; none when that token is unboxed.
                c.box = piece.first().box;
                c.features = shapeFeatures(facts, line, piece, text, false);
                sanitize(c.features);
                out.append(std::move(c));
            }
        }
    }
    return out;
}

// Blocks are windows of one to maxBlockRuns consecutive runs; every width-1 window comes first,
// then every width-2 one, and so on.
QList<NelkaCandidate> BlockCandidateGenerator::blockCandidates(const QList<NelkaToken> &tokens,
                                                               const QSet<QString> &stopSet)
{
    const Facts facts(tokens);
    if (facts.lineCount < 1)
        return {};
    const double gapThreshold = 4 * facts.medianGlyph;
    QList<Run> runs;
    int group = 0;
    for (const auto &[line, indices] : facts.lines) {
        QList<NelkaToken> lineToks;
        bool hasMoney = false;
        for (const qsizetype i : indices) {
            lineToks.append(tokens[i]);
            hasMoney = hasMoney || tokens[i].kind == Kind::money;
        }
        lineToks = leftToRight(lineToks);
        // A money line or blank line ends a group, so no block reaches across amounts; the line
        // itself yields no run.
        if (hasMoney || joined(lineToks).trimmed().isEmpty()) {
            ++group;
            continue;
        }
        for (const QList<NelkaToken> &segment : segments(lineToks, gapThreshold))
            runs.append(Run{segment, line, group});
    }
    if (runs.isEmpty())
        return {};

    QList<NelkaCandidate> out;
    // Printed addresses often take four lines (street, district, postcode and
    // town, state); a span of four is still one third per run, so models
    // trained on spans up to three read those the same way.
    for (qsizetype w = 1; w <= maxBlockRuns; ++w) {
        // Slides each window over the runs; windows that span two groups are skipped.
        for (qsizetype s = 0; s + w <= runs.size(); ++s) {
            bool sameGroup = true;
            QList<NelkaToken> toks;
            int stopRows = 0;
            for (qsizetype r = s; r < s + w; ++r) {
                sameGroup = sameGroup && runs[r].group == runs[s].group;
                toks.append(runs[r].toks);
                // Counts runs whose whole text is a stop label, for stopRowFrac.
                if (!stopSet.isEmpty() && stopSet.contains(text::comparisonForm(joined(runs[r].toks))))
                    ++stopRows;
            }
            if (!sameGroup)
                continue;
            const QString text = joined(toks);
            if (text.trimmed().isEmpty())
                continue;
            NelkaCandidate c;
            c.family = NelkaCandidateFamily::block;
            c.text = text;
            c.labelText = text;
            c.lineID = runs[s].lid;
            // The block takes the line and box of its first run's first token.
            c.box = runs[s].toks.first().box;
            c.features = shapeFeatures(facts, runs[s].lid, toks, text, true);

            std::u32string alnum;
            for (const char32_t ch : text::codePoints(text)) {
                if (isLetterOrDigit(ch))
                    alnum.push_back(ch);
            }
            // Looks only at letters and digits, so "12 Main St" starts with a digit even after
            // leading punctuation.
            const bool startsDigit = !alnum.empty() && text::isNumber(alnum.front());
            int tailDigits = 0;
            // At least two digits among the last six letters and digits: "Springfield IL 62704"
            // ends in "L62704", five digits.
            for (size_t i = alnum.size() > 6 ? alnum.size() - 6 : 0; i < alnum.size(); ++i)
                tailDigits += text::isNumber(alnum[i]) ? 1 : 0;
            c.features.insert(QStringLiteral("startsDigit"), flag(startsDigit));
            c.features.insert(QStringLiteral("endsDigitRun"), flag(tailDigits >= 2));
            c.features.insert(QStringLiteral("unitsSpan"), static_cast<double>(w) / 3.0);
            // Share of the window's runs that are stop labels: one of three gives 1/3; 0 when
            // there is no stop set.
            c.features.insert(QStringLiteral("stopRowFrac"),
                              stopSet.isEmpty() ? 0.0
                                                : static_cast<double>(stopRows) / static_cast<double>(w));
            sanitize(c.features);
            out.append(std::move(c));
        }
    }
    return out;
}

bool BlockCandidateGenerator::looksLikeEmail(const QString &text)
{
    // Every address holds an '@'; most texts have none.
    if (!text.contains(QLatin1Char('@')))
        return false;
    for (const QString &word : wordsOf(text.toLower())) {
        const QStringList parts = word.split(QLatin1Char('@'));
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            continue;
        const QStringList labels = parts[1].split(QLatin1Char('.'));
        if (labels.size() < 2)
            continue;
        const QString &last = labels.last();
        const qsizetype n = text::characterCount(last);
        if (n < 2 || n > 6 || !allLetters(last))
            continue;
        bool ok = true;
        for (qsizetype i = 0; i + 1 < labels.size(); ++i)
            ok = ok && !labels[i].isEmpty();
        if (ok)
            return true;
    }
    return false;
}

bool BlockCandidateGenerator::looksLikeURL(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QStringLiteral("www.")) || lower.contains(QStringLiteral("http")))
        return true;
    // A domain needs a dot.
    if (!lower.contains(QLatin1Char('.')))
        return false;
    for (const QString &word : wordsOf(lower)) {
        if (word.contains(QLatin1Char('@')))
            continue;
        // Empty pieces are skipped, so "shop..com" still gives "shop" and "com"; "12.50" fails
        // because its last piece is not letters, and "Mr." fails with one piece.
        const QStringList pieces = word.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            continue;
        const qsizetype n = text::characterCount(pieces.last());
        if (n >= 2 && n <= 6 && allLetters(pieces.last()))
            return true;
    }
    return false;
}

// At least seven digits and a bracket or dash; a date written "2024-01-15" has eight digits and a
// dash and passes too.
bool BlockCandidateGenerator::hasPhoneShape(const QString &text)
{
    return text::numberCount(text) >= 7 &&
           (text.contains(QLatin1Char('(')) || text.contains(QLatin1Char(')')) ||
            text.contains(QLatin1Char('-')));
}

// The part of a candidate's text that is the field's value; for a type with no rule, or when
// nothing fitting is found, the whole text.
QString BlockCandidateGenerator::valueText(const QString &text, NelkaFieldType type)
{
    const QStringList words = wordsOf(text);
    switch (type) {
    case NelkaFieldType::url:
        for (const QString &w : words) {
            if (looksLikeURL(w))
                return w;
        }
        return text;
    case NelkaFieldType::email:
        for (const QString &w : words) {
            if (looksLikeEmail(w))
                return w;
        }
        return text;
    case NelkaFieldType::phone: {
        // A word of digits and only the characters ( ) - + . with at least one digit.
        const auto phoneLike = [](const QString &w) {
            bool digit = false;
            for (const char32_t c : text::codePoints(w)) {
                if (text::isNumber(c))
                    digit = true;
                else if (c != U'(' && c != U')' && c != U'-' && c != U'+' && c != U'.')
                    return false;
            }
            return digit;
        };
        // The longest run of consecutive phone-like words, by character count, wins; a tie keeps
        // the earlier run. "Tel: (555) 123-4567 Fax" gives "(555) 123-4567".
        QString best;
        qsizetype bestLen = -1;
        QStringList run;
        const auto close = [&] {
            if (run.isEmpty())
                return;
            const QString joinedRun = run.join(QLatin1Char(' '));
            const qsizetype len = text::characterCount(joinedRun);
            if (len > bestLen) {
                best = joinedRun;
                bestLen = len;
            }
            run.clear();
        };
        for (const QString &w : words) {
            if (phoneLike(w))
                run.append(w);
            else
                close();
        }
        close();
        return bestLen >= 0 ? best : text;
    }
    // Drops everything before the first letter or digit: "#A-1234" gives "A-1234"; text without
    // either is returned whole.
    case NelkaFieldType::id: {
        qsizetype i = 0;
        while (i < text.size()) {
            char32_t c = text[i].unicode();
            qsizetype len = 1;
            // A surrogate pair is read as one code point, so a letter outside the basic plane is
            // found and the cut never falls inside a pair.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                len = 2;
            }
            if (isLetterOrDigit(c))
                return text.mid(i);
            i += len;
        }
        return text;
    }
    case NelkaFieldType::money:
    case NelkaFieldType::text:
    case NelkaFieldType::date:
    case NelkaFieldType::quantity:
    case NelkaFieldType::percent:
    case NelkaFieldType::address:
        break;
    }
    return text;
}

} // namespace nelka
