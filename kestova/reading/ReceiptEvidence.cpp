#include "kestova/reading/ReceiptEvidence.h"

#include "kestova/model/RawValueTable.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <iterator>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptEvidence {

namespace {

// Characters a pass's matches hold, one of each group named: a line
// without them is not searched by that pass.
enum EvidenceLineMark : unsigned {
    kAnyLine = 0,
    kDigitMark = 1,
    kTimesMark = 2,         // x, X, @ or ×
    kDateSeparatorMark = 4, // "/" or "-"
    kPercentMark = 8,
    kPointMark = 16,
    kCapitalMark = 32, // A to Z
};

unsigned lineMarks(QStringView line)
{
    unsigned marks = 0;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            marks |= kCapitalMark | (u == u'X' ? unsigned(kTimesMark) : 0u);
        else if (u == u'x' || u == u'@' || u == u'\u00D7')
            marks |= kTimesMark;
        else if (u == u'/' || u == u'-')
            marks |= kDateSeparatorMark;
        else if (u == u'%')
            marks |= kPercentMark;
        else if (u == u'.')
            marks |= kPointMark;
        else if (c.isDigit() || c.isSurrogate())
            marks |= kDigitMark; // beyond the first plane a character may be one
    }
    return marks;
}

struct Pass {
    TokenKind kind;
    const RegexPattern &regex;
    int valueGroup; // 0: no value
    unsigned needs = kAnyLine;
    // A match counts only where a digit follows its start before the next
    // blank (kept out of the pattern: a look ahead to the blank from every
    // place in a long run of letters and hyphens would read the run again
    // each time).
    bool digitBeforeBlank = false;
};

// The passes in the order they claim text: the first pass to claim a stretch
// owns it, so a price inside "2 x 3.50" is not also a money token.
const std::array<Pass, 6> &passes()
{
    using Case = RegexPattern::Case;
    static const RegexPattern qtyXPrice(
        QString::fromUtf8(R"re(\b(\d{1,3})\s*[x@×]\s*[\$£€]?\s*(\d{1,6}(?:,\d{3})*(?:\.\d{2})?))re"),
        Case::Insensitive);
    static const RegexPattern date(
        QString::fromUtf8(R"re(\b(?:\d{1,2}[/\-]\d{1,2}[/\-]\d{2,4}|\d{4}[/\-]\d{2}[/\-]\d{2})\b)re"));
    static const RegexPattern percent(QString::fromUtf8(R"re(\b\d{1,2}(?:\.\d{1,4})?%)re"));
    static const RegexPattern money(QString::fromUtf8(R"re([\$£€]?\s*(\d{1,6}(?:,\d{3})*\.\d{2})(?!\d))re"));
    static const RegexPattern sku(QString::fromUtf8(R"re(^\d{4,10}\b)re"));
    // A code of capitals, digits and hyphens with a digit before the next
    // blank (`digitBeforeBlank`). A match failing that only holds places
    // that fail it too, so the search goes on after it.
    static const RegexPattern id(QString::fromUtf8(R"re(\b(?=[A-Z0-9-]{6,20}\b)[A-Z][A-Z0-9-]{5,19}\b)re"));
    static const std::array<Pass, 6> all{{
        {TokenKind::qtyXPrice, qtyXPrice, 2, kTimesMark},
        {TokenKind::date, date, 0, kDateSeparatorMark},
        {TokenKind::percent, percent, 0, kPercentMark},
        {TokenKind::money, money, 1, kPointMark},
        {TokenKind::sku, sku, 0},
        {TokenKind::id, id, 0, kCapitalMark, true},
    }};
    return all;
}

struct ClaimedRange {
    qsizetype start;
    qsizetype end;
};

// The stretches of one line the passes have claimed: disjoint, non-empty and
// in ascending order. A pass finds its matches left to right, so one walk
// along the earlier passes' claims answers every match of the pass: a line of
// many matches costs no more than their number, never their number squared.
class ClaimedStretches {
public:
    // Whether `range` overlaps no claim; the walk moves on past the claims
    // ending at or before its start. An empty range overlaps nothing.
    bool isFree(const ClaimedRange &range)
    {
        if (range.start >= range.end)
            return true;
        while (m_next < m_earlier.size() && m_earlier[m_next].end <= range.start)
            ++m_next;
        if (m_next < m_earlier.size() && m_earlier[m_next].start < range.end)
            return false;
        return m_pass.isEmpty() || m_pass.back().end <= range.start;
    }
    // Claims a free range found to the right of the pass's earlier claims.
    void claim(const ClaimedRange &range)
    {
        if (range.start < range.end)
            m_pass.append(range);
    }
    // The pass's claims join the earlier ones, still in order.
    void endPass()
    {
        if (!m_pass.isEmpty()) {
            Ranges merged;
            merged.reserve(m_earlier.size() + m_pass.size());
            std::merge(m_earlier.cbegin(), m_earlier.cend(), m_pass.cbegin(), m_pass.cend(),
                       std::back_inserter(merged),
                       [](const ClaimedRange &a, const ClaimedRange &b) { return a.start < b.start; });
            m_earlier = std::move(merged);
            m_pass.clear();
        }
        m_next = 0;
    }

private:
    // Most lines claim a few stretches: no allocation for them.
    using Ranges = QVarLengthArray<ClaimedRange, 16>;
    Ranges m_earlier;
    Ranges m_pass;
    qsizetype m_next = 0;
};

// Whether a digit stands at or after each place of a line before the next
// blank, worked out in one walk from the end of the line.
QList<bool> digitsBeforeBlanks(const QString &line)
{
    QList<bool> out(line.size(), false);
    bool digit = false;
    for (qsizetype i = line.size(); i > 0;) {
        qsizetype start = i - 1;
        char32_t cp = line.at(start).unicode();
        if (start > 0 && line.at(start).isLowSurrogate() && line.at(start - 1).isHighSurrogate()) {
            --start;
            cp = QChar::surrogateToUcs4(line.at(start), line.at(i - 1));
        }
        // The patterns' blank: a separator, a tab or a line or page break.
        if (QChar::isSpace(cp) && cp != 0x85)
            digit = false;
        else if (QChar::isDigit(cp))
            digit = true;
        for (qsizetype k = start; k < i; ++k)
            out[k] = digit;
        i = start;
    }
    return out;
}

// The column (in user-perceived characters) of each offset of a line where
// some characters take more than one code unit: the character boundaries are
// found once for the whole line, each token's column is looked up among them.
class TokenColumns {
public:
    explicit TokenColumns(const QString &line)
    {
        m_oneUnitPerCharacter = graphemeCount(line) == line.size();
        if (m_oneUnitPerCharacter)
            return;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
        for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary())
            m_boundaries.append(b);
    }
    // The characters before `offset`: the boundaries up to it (one beyond
    // the last boundary when it falls inside a character).
    qint64 at(qsizetype offset) const
    {
        if (m_oneUnitPerCharacter || offset <= 0)
            return offset;
        const auto after = std::lower_bound(m_boundaries.cbegin(), m_boundaries.cend(), offset);
        return (after - m_boundaries.cbegin()) + 1;
    }

private:
    bool m_oneUnitPerCharacter = true;
    QList<qsizetype> m_boundaries;
};

const TermSet &totalsAnchors()
{
    static const TermSet set(totalsAnchorTerms());
    return set;
}

bool hasKind(const Line &line, TokenKind kind)
{
    return std::any_of(line.tokens.begin(), line.tokens.end(),
                       [&](const Token &t) { return t.kind == kind; });
}

} // namespace

constexpr auto tokenKindTexts = rawValueTable<TokenKind>({
    {TokenKind::money, u"money"},
    {TokenKind::qtyXPrice, u"qtyXPrice"},
    {TokenKind::date, u"date"},
    {TokenKind::percent, u"percent"},
    {TokenKind::sku, u"sku"},
    {TokenKind::id, u"id"},
    {TokenKind::word, u"word"},
});

constexpr auto zoneTexts = rawValueTable<Zone>({
    {Zone::header, u"header"},
    {Zone::items, u"items"},
    {Zone::totals, u"totals"},
    {Zone::footer, u"footer"},
});

QString rawValue(TokenKind kind)
{
    return tokenKindTexts.text(kind);
}

std::optional<TokenKind> tokenKindFromRaw(const QString &raw)
{
    return tokenKindTexts.find(raw);
}

QString rawValue(Zone zone)
{
    return zoneTexts.text(zone);
}

std::optional<Zone> zoneFromRaw(const QString &raw)
{
    return zoneTexts.find(raw);
}

const QStringList &totalsAnchorTerms()
{
    // The anchor words stand with the other words of receipts' figures.
    return ReceiptFieldMapper::totalsAnchorTerms();
}

QList<Token> tokenize(const QString &line, qint64 lineIndex)
{
    QList<Token> tokens;
    // Every kind of token holds a digit: a line without one has none.
    const unsigned marks = lineMarks(line);
    if ((marks & kDigitMark) == 0)
        return tokens;
    ClaimedStretches claims;
    const TokenColumns columns(line);
    std::optional<QList<bool>> digitAhead;
    for (const Pass &pass : passes()) {
        if ((marks & pass.needs) != pass.needs)
            continue;
        pass.regex.forEachMatch(line, [&](const RegexPattern::Match &m) {
            const ClaimedRange range{m.start(), m.end()};
            if (range.start < 0 || range.end < range.start || !claims.isFree(range))
                return true;
            if (pass.digitBeforeBlank) {
                if (!digitAhead)
                    digitAhead = digitsBeforeBlanks(line);
                if (range.start >= line.size() || !digitAhead->at(range.start))
                    return true;
            }
            claims.claim(range);
            Token token;
            token.text = m.captured(0);
            token.kind = pass.kind;
            token.line = lineIndex;
            token.column = columns.at(range.start);
            if (pass.valueGroup > 0 && m.hasGroup(pass.valueGroup))
                token.value = parseDecimalNumber(m.captured(pass.valueGroup).remove(u','));
            tokens.append(token);
            return true;
        });
        claims.endPass();
    }
    // Each pass's tokens come in column order: one kind alone needs no sort.
    const auto byColumn = [](const Token &a, const Token &b) { return a.column < b.column; };
    if (!std::is_sorted(tokens.cbegin(), tokens.cend(), byColumn))
        std::stable_sort(tokens.begin(), tokens.end(), byColumn);
    return tokens;
}

namespace {

// What the zones ask of a line's tokens: whether it holds a money token and
// a quantity-times-price token, as the passes claim them in turn. The passes
// after the money's claim nothing the zones read, and the tokens' text,
// value and column are not needed: one kind-only token stands for each.
QList<Token> zoneTokens(const QString &line, qint64 lineIndex)
{
    QList<Token> tokens;
    const unsigned marks = lineMarks(line);
    if ((marks & kDigitMark) == 0)
        return tokens;
    ClaimedStretches claims;
    for (const Pass &pass : passes()) {
        if ((marks & pass.needs) != pass.needs)
            continue;
        bool found = false;
        pass.regex.forEachMatch(line, [&](const RegexPattern::Match &m) {
            const ClaimedRange range{m.start(), m.end()};
            if (range.start < 0 || range.end < range.start || !claims.isFree(range))
                return true;
            claims.claim(range);
            found = true;
            return true;
        });
        claims.endPass();
        if (found && (pass.kind == TokenKind::money || pass.kind == TokenKind::qtyXPrice)) {
            Token token;
            token.kind = pass.kind;
            token.line = lineIndex;
            tokens.append(token);
        }
        if (pass.kind == TokenKind::money)
            break;
    }
    return tokens;
}

} // namespace

void assignZones(QList<Line> &lines, const QStringList &lowered)
{
    const qsizetype n = lines.size();
    qsizetype firstTotals = n;
    qsizetype lastTotals = -1;
    qsizetype firstItem = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const Line &line = lines.at(i);
        const bool anchored = totalsAnchors().foundIn(lowered.at(i));
        if (anchored && hasKind(line, TokenKind::money)) {
            if (firstTotals == n)
                firstTotals = i;
            lastTotals = i;
        } else if (!anchored && firstItem < 0 &&
                   (hasKind(line, TokenKind::money) || hasKind(line, TokenKind::qtyXPrice)) &&
                   letterCount(line.text) > 3) {
            firstItem = i;
        }
    }
    const qsizetype firstItems = (firstItem >= 0 && firstItem < firstTotals) ? firstItem : firstTotals;
    for (qsizetype i = 0; i < n; ++i) {
        Zone zone;
        if (firstTotals <= i && i <= lastTotals)
            zone = Zone::totals;
        else if (i < firstItems)
            zone = Zone::header;
        else if (i < firstTotals)
            zone = Zone::items;
        else
            zone = Zone::footer;
        lines[i].zone = zone;
    }
}

namespace {

// The lines with the tokens `tokensOf` reads in each, and their zones.
template <typename Tokens> QList<Line> zonedLines(const QStringList &lines, Tokens tokensOf)
{
    QList<Line> out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.append(Line{i, lines.at(i), tokensOf(lines.at(i), i), Zone::header});
    assignZones(out, lowercasedLines(lines));
    return out;
}

} // namespace

QList<Line> build(const QStringList &lines)
{
    // One receipt's extractors each ask for the evidence of the same lines;
    // the last answer of this thread is kept, so it is worked out once per
    // receipt. Lists sharing their data compare equal without a scan.
    struct Last {
        QStringList lines;
        QList<Line> evidence;
        bool valid = false;
    };
    thread_local Last last;
    if (last.valid && last.lines == lines)
        return last.evidence;
    const QList<Line> out = zonedLines(lines, tokenize);
    last = {lines, out, true};
    return out;
}

QList<Zone> lineZones(const QStringList &lines)
{
    // The merchant, the totals and the date each ask for the zones of the
    // same lines: the last answer of this thread is kept.
    struct Last {
        QStringList lines;
        QList<Zone> zones;
        bool valid = false;
    };
    thread_local Last last;
    if (last.valid && last.lines == lines)
        return last.zones;
    const QList<Line> read = zonedLines(lines, zoneTokens);
    QList<Zone> zones;
    zones.reserve(read.size());
    for (const Line &line : std::as_const(read))
        zones.append(line.zone);
    last = {lines, zones, true};
    return zones;
}

QSet<qint64> totalsLineIndices(const QList<Line> &lines)
{
    QSet<qint64> out;
    for (const Line &line : lines) {
        if (line.zone == Zone::totals)
            out.insert(line.index);
    }
    return out;
}

} // namespace kestova::ReceiptEvidence
