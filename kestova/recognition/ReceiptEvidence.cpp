/*
 * Turns a receipt's lines into evidence. Each line is scanned for typed tokens: amounts, quantity
 * times price, dates, percents, leading codes and ids. Then every line gets a zone: header, items,
 * totals or footer. build runs tokenize on each line, then assignZones over the whole list using
 * lower-cased copies of the lines. It keeps the last result per thread, so repeated calls with
 * equal lines skip the work. Token kinds and zones also convert to and from fixed texts.
 */
#include "kestova/recognition/ReceiptEvidence.h"

#include "kestova/model/RawValueTable.h"
#include "kestova/recognition/ReceiptVocabulary.h"
#include "kestova/recognition/RegexPattern.h"
#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptEvidence {

namespace {

// One scanning pass. It holds the kind its matches become and a reference to a function-local
// static pattern, which therefore outlives the array. valueGroup names the capture group whose
// text is parsed as the token's numeric value.
struct Pass {
    TokenKind kind;
    const RegexPattern &regex;
    int valueGroup; // 0: no value
};

// The passes in the order they claim text: the first pass to claim a stretch
// owns it, so a price inside "2 x 3.50" is not also a money token.
const std::array<Pass, 6> &passes()
{
    using Case = RegexPattern::Case;
    // Case-insensitive, so "2 X 3.50" matches like "2 x 3.50". Group 1 is the quantity and group 2
    // the price; only the price is parsed as the token's value.
    static const RegexPattern qtyXPrice(
        QString::fromUtf8(R"re(\b(\d{1,3})\s*[x@×]\s*[\$£€]?\s*(\d{1,6}(?:,\d{3})*(?:\.\d{2})?))re"),
        Case::Insensitive);
    static const RegexPattern date(
        QString::fromUtf8(R"re(\b(?:\d{1,2}[/\-]\d{1,2}[/\-]\d{2,4}|\d{4}[/\-]\d{2}[/\-]\d{2})\b)re"));
    static const RegexPattern percent(QString::fromUtf8(R"re(\b\d{1,2}(?:\.\d{1,4})?%)re"));
    // Exactly two decimals are required, so a bare "12" is no money. The lookahead keeps "3.505"
    // from yielding "3.50".
    static const RegexPattern money(QString::fromUtf8(R"re([\$£€]?\s*(\d{1,6}(?:,\d{3})*\.\d{2})(?!\d))re"));
    // Anchored to the line start: only a run of 4 to 10 digits opening the line becomes a code.
    static const RegexPattern sku(QString::fromUtf8(R"re(^\d{4,10}\b)re"));
    // An uppercase letter followed by 5 to 19 capitals, digits or hyphens, with at least one digit
    // in the run. The pattern is case-sensitive, so lower-case words never match.
    static const RegexPattern id(
        QString::fromUtf8(R"re(\b(?=[A-Z0-9-]{6,20}\b)(?=[^\s]*\d)[A-Z][A-Z0-9-]{5,19}\b)re"));
    static const std::array<Pass, 6> all{{
        {TokenKind::qtyXPrice, qtyXPrice, 2},
        {TokenKind::date, date, 0},
        {TokenKind::percent, percent, 0},
        {TokenKind::money, money, 1},
        {TokenKind::sku, sku, 0},
        {TokenKind::id, id, 0},
    }};
    return all;
}

// A half-open span [start, end) of UTF-16 offsets. An empty span overlaps nothing. [0,8) and [4,8)
// overlap; [0,4) and [4,8) do not.
struct Range {
    qsizetype start;
    qsizetype end;
    bool overlaps(const Range &other) const
    {
        return start < end && other.start < other.end && start < other.end && other.start < end;
    }
};

// Built from the anchor terms on first use and shared by every later call.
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

// Two-way table between token kinds and their stored texts; find gives none for a text that is not
// in it.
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

// A match is kept only if it touches no span claimed by an earlier pass. With "2 x 3.50", the
// qtyXPrice pass claims [0,8), so the money match "3.50" at [4,8) is dropped. The tokens are then
// sorted by column so they read left to right.
QList<Token> tokenize(const QString &line, qint64 lineIndex)
{
    QList<Token> tokens;
    // Every kind of token holds a digit: a line without one (nor a character
    // beyond the first plane, which may be one) has none.
    if (std::none_of(line.cbegin(), line.cend(), [](QChar c) { return c.isDigit() || c.isSurrogate(); }))
        return tokens;
    QList<Range> claimed;
    // One code unit per character (nearly every line): columns are offsets.
    const bool oneUnitPerCharacter = graphemeCount(line) == line.size();
    for (const Pass &pass : passes()) {
        for (const RegexPattern::Match &m : pass.regex.allMatches(line)) {
            const Range range{m.start(), m.end()};
            // Skips a match that reports no span, since start and end are -1 when the group is
            // absent.
            if (range.start < 0 || range.end < range.start)
                continue;
            if (std::any_of(claimed.begin(), claimed.end(),
                            [&](const Range &r) { return r.overlaps(range); }))
                continue;
            claimed.append(range);
            Token token;
            token.text = m.captured(0);
            token.kind = pass.kind;
            token.line = lineIndex;
            // On lines where some character takes two code units, the UTF-16 offset is converted
            // to a character column. A character beyond the first plane earlier in the line then
            // shifts the column by one instead of two.
            token.column = oneUnitPerCharacter ? range.start : graphemeColumn(line, range.start);
            // Example: "1,250.00" loses its comma and parses as 1250.00. Kinds with valueGroup 0
            // are given no value.
            if (pass.valueGroup > 0 && m.hasGroup(pass.valueGroup))
                token.value = parseDecimalNumber(m.captured(pass.valueGroup).remove(u','));
            tokens.append(token);
        }
    }
    // Stable, so tokens with equal columns keep the order of their passes.
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const Token &a, const Token &b) { return a.column < b.column; });
    return tokens;
}

// lowered must hold the lower-cased text of lines at the same indices. A line is a totals line
// when an anchor term is found in it and it has a money token. The first other line with money or
// qtyXPrice and more than three letters starts the items.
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
        // With no totals line, firstTotals is n and lastTotals is -1, so no line is totals and
        // everything from the first item on is items. With no item either, every line is header.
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
    // Kept per thread, so concurrent callers never share the cache; the stored list is returned by
    // value.
    thread_local Last last;
    if (last.valid && last.lines == lines)
        return last.evidence;
    QList<Line> out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.append(Line{i, lines.at(i), tokenize(lines.at(i), i), Zone::header});
    assignZones(out, lowercasedLines(lines));
    last = {lines, out, true};
    return out;
}

// Indices of the lines assignZones placed in the totals zone. The set is empty when no line has a
// money token beside an anchor term.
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
