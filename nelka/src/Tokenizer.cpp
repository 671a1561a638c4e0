/*
 * Splits text into word tokens and classifies each by trying percent, money, date, phone and id in
 * turn, where the first test that accepts decides the kind. reline regroups boxed tokens into
 * lines by vertical position. mergeSplitDates joins a month word, a day and an optional year
 * standing together on one line into one date token. Tokens from tokenize carry no box, so reline
 * returns them unchanged until boxes are set. mergeSplitDates compares neighbouring lineIDs, so it
 * expects tokens in line order.
 */
#include "nelka/Tokenizer.h"

#include "nelka/NelkaText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nelka {

using text::codePoints;
using text::isNumber;

// Stripped from both ends before classifying; % and currency symbols are absent, so they survive
// for parsePercent and parseMoney.
const QString Tokenizer::edgePunctuation = QStringLiteral("()[]{}:;,'*\"");
const QString Tokenizer::currencySymbols = QString::fromUtf8("$£€¥₹₩₽¢");

namespace {

// The only characters besides number characters a phone-like word may hold; + and space are
// allowed but do not count as separators.
const QString kPhoneCharacters = QStringLiteral("-.()+ ");

bool isCurrencySymbol(char32_t c)
{
    return c < 0x10000 && Tokenizer::currencySymbols.contains(QChar(static_cast<char16_t>(c)));
}

// A sort key with NaN moved to the end so ordering stays total.
double lineOrderKey(double v)
{
    // In reline's ascending x sort the same key puts NaN first.
    return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
}

std::optional<int> monthOf(const NelkaToken &token)
{
    const QString key = text::lettersOnlyLower(token.text);
    const auto &table = Tokenizer::monthNumbers();
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

QString numberCharacters(const QString &s)
{
    QString out;
    for (const char32_t c : codePoints(s)) {
        if (isNumber(c))
            text::appendCodePoint(out, c);
    }
    return out;
}

// A day is one or two number characters worth 1 to 31, so "5th" gives 5 and "123" gives nothing.
std::optional<qint64> dayOf(const NelkaToken &token)
{
    const QString digits = numberCharacters(token.text);
    const qsizetype n = text::characterCount(digits);
    if (n == 0 || n >= 3)
        return std::nullopt;
    const auto v = text::readInteger(digits);
    if (!v || *v < 1 || *v > 31)
        return std::nullopt;
    return v;
}

// Four digits count only from 1900 to 2100, while any two digits count, so "1950" and "07" pass
// but "1850" and "950" do not.
std::optional<qint64> yearOf(const NelkaToken &token)
{
    const QString digits = numberCharacters(token.text);
    const qsizetype n = text::characterCount(digits);
    if (n == 0)
        return std::nullopt;
    const auto v = text::readInteger(digits);
    if (!v)
        return std::nullopt;
    if (n == 4 && *v >= 1900 && *v <= 2100)
        return v;
    if (n == 2)
        return v;
    return std::nullopt;
}

// Texts are joined with single spaces, and the box is the union of members that have one, or none
// if none do; the value is not set.
NelkaToken mergeGroup(const QList<NelkaToken> &group)
{
    NelkaToken merged;
    QStringList texts;
    std::optional<NelkaBox> box;
    for (const NelkaToken &t : group) {
        texts.append(t.text);
        if (!t.box)
            continue;
        if (!box) {
            box = *t.box;
            continue;
        }
        const double minX = std::min(box->x, t.box->x);
        const double minY = std::min(box->y, t.box->y);
        const double maxX = std::max(box->x + box->w, t.box->x + t.box->w);
        const double maxY = std::max(box->y + box->h, t.box->y + t.box->h);
        box = NelkaBox{minX, minY, maxX - minX, maxY - minY};
    }
    merged.text = texts.join(QLatin1Char(' '));
    merged.kind = NelkaToken::Kind::date;
    merged.box = box;
    merged.lineID = group.first().lineID;
    return merged;
}

} // namespace

const QHash<QString, int> &Tokenizer::monthNumbers()
{
    static const QHash<QString, int> table{
        {QStringLiteral("jan"), 1},       {QStringLiteral("january"), 1},  {QStringLiteral("feb"), 2},
        {QStringLiteral("february"), 2},  {QStringLiteral("mar"), 3},      {QStringLiteral("march"), 3},
        {QStringLiteral("apr"), 4},       {QStringLiteral("april"), 4},    {QStringLiteral("may"), 5},
        {QStringLiteral("jun"), 6},       {QStringLiteral("june"), 6},     {QStringLiteral("jul"), 7},
        {QStringLiteral("july"), 7},      {QStringLiteral("aug"), 8},      {QStringLiteral("august"), 8},
        {QStringLiteral("sep"), 9},       {QStringLiteral("sept"), 9},     {QStringLiteral("september"), 9},
        {QStringLiteral("oct"), 10},      {QStringLiteral("october"), 10}, {QStringLiteral("nov"), 11},
        {QStringLiteral("november"), 11}, {QStringLiteral("dec"), 12},     {QStringLiteral("december"), 12},
    };
    return table;
}

// lineID is the line's index in splitLines, words split on spaces and tabs, and no token gets a
// box here.
QList<NelkaToken> Tokenizer::tokenize(const QString &text)
{
    QList<NelkaToken> out;
    const QStringList lines = text::splitLines(text);
    for (qsizetype lineNo = 0; lineNo < lines.size(); ++lineNo) {
        for (const QString &word : text::splitWords(lines[lineNo], u" \t")) {
            const auto [kind, value] = classify(word);
            out.append(NelkaToken{word, kind, value, std::nullopt, lineNo});
        }
    }
    return out;
}

// Example: "(12.50)," becomes "12.50", and a word made only of these characters becomes empty.
QString Tokenizer::trimEdgePunctuation(const QString &word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && edgePunctuation.contains(word[start]))
        ++start;
    while (end > start && edgePunctuation.contains(word[end - 1]))
        --end;
    return word.mid(start, end - start);
}

// Order settles overlaps: "12.05" is money before it can be a date, and a phone-like word with a
// four-digit run becomes a plain word rather than an id.
std::pair<NelkaToken::Kind, std::optional<double>> Tokenizer::classify(const QString &word)
{
    using Kind = NelkaToken::Kind;
    const QString t = trimEdgePunctuation(word);
    if (t.isEmpty())
        return {Kind::word, std::nullopt};
    if (const auto pct = parsePercent(t))
        return {Kind::percent, pct};
    if (const auto money = parseMoney(t))
        return {Kind::money, money};
    if (isDate(t))
        return {Kind::date, std::nullopt};
    if (isPhoneLike(t))
        return {Kind::word, std::nullopt};
    if (isID(t))
        return {Kind::id, std::nullopt};
    return {Kind::word, std::nullopt};
}

// Currency symbols and commas are dropped. A symbol alone qualifies, otherwise the part after the
// last dot must be under three characters. So "$1,234" gives 1234 and "12.50" gives 12.5, while
// "1,234.567" and "1234" give nothing.
std::optional<double> Tokenizer::parseMoney(const QString &trimmedWord)
{
    bool hadSymbol = false;
    QString s;
    s.reserve(trimmedWord.size());
    for (const char32_t c : codePoints(trimmedWord)) {
        if (isCurrencySymbol(c)) {
            hadSymbol = true;
            continue;
        }
        if (c == U',')
            continue;
        text::appendCodePoint(s, c);
    }
    bool may = hadSymbol;
    if (s.contains(QLatin1Char('.'))) {
        const QStringList pieces = s.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty() && text::characterCount(pieces.last()) < 3)
            may = true;
    }
    if (!may)
        return std::nullopt;
    const auto value = text::readDouble(s);
    if (!value || text::numberCount(s) == 0)
        return std::nullopt;
    return value;
}

// Only number characters, dots and minus signs before the final % are kept, so "-12.5%" reads as
// -12.5.
std::optional<double> Tokenizer::parsePercent(const QString &trimmedWord)
{
    if (!trimmedWord.endsWith(QLatin1Char('%')))
        return std::nullopt;
    QString kept;
    for (const char32_t c : codePoints(QStringView(trimmedWord).chopped(1))) {
        if (isNumber(c) || c == U'.' || c == U'-')
            text::appendCodePoint(kept, c);
    }
    return text::readDouble(kept);
}

// The word must split on /, - or . into exactly three all-numeric pieces, and doubled separators
// add no empty piece. With a piece from 1900 to 2100, the other two must be 1 to 31 and one of
// them 1 to 12, so 13, 5 and a year pass but 13, 13 and a year fail. Without one, each piece must
// be 0 to 99.
bool Tokenizer::isDate(const QString &trimmedWord)
{
    QStringList pieces;
    QString current;
    for (const QChar c : trimmedWord) {
        if (c == u'/' || c == u'-' || c == u'.') {
            if (!current.isEmpty())
                pieces.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    if (pieces.size() != 3)
        return false;
    QList<qint64> values;
    for (const QString &piece : pieces) {
        for (const char32_t c : codePoints(piece)) {
            if (!isNumber(c))
                return false;
        }
        if (const auto v = text::readInteger(piece))
            values.append(*v);
    }
    if (values.size() != 3)
        return false;
    const qint64 a = values[0], b = values[1], c = values[2];
    const auto isYear = [](qint64 v) { return v >= 1900 && v <= 2100; };
    const auto inDays = [](qint64 v) { return v >= 1 && v <= 31; };
    const auto inMonths = [](qint64 v) { return v >= 1 && v <= 12; };
    std::optional<std::pair<qint64, qint64>> pair;
    if (isYear(a))
        pair = std::pair{b, c};
    else if (isYear(b))
        pair = std::pair{a, c};
    else if (isYear(c))
        pair = std::pair{a, b};
    if (pair) {
        const auto [p, q] = *pair;
        return inDays(p) && inDays(q) && (inMonths(p) || inMonths(q));
    }
    for (const qint64 v : values) {
        if (v < 0 || v > 99)
            return false;
    }
    const int days = int(inDays(a)) + int(inDays(b)) + int(inDays(c));
    return days >= 2 && (inMonths(a) || inMonths(b) || inMonths(c));
}

// Needs one of - . ( ) and exactly 7, 10 or 11 number characters: "123-4567" passes, "1234567"
// does not.
bool Tokenizer::isPhoneLike(const QString &trimmedWord)
{
    if (trimmedWord.isEmpty())
        return false;
    bool hasSeparator = false;
    qsizetype digits = 0;
    for (const char32_t c : codePoints(trimmedWord)) {
        if (c == U'-' || c == U'.' || c == U'(' || c == U')')
            hasSeparator = true;
        if (isNumber(c))
            ++digits;
        else if (c >= 0x10000 || !kPhoneCharacters.contains(QChar(static_cast<char16_t>(c))))
            return false;
    }
    return hasSeparator && (digits == 7 || digits == 10 || digits == 11);
}

// Four number characters in a row make an id unless the word reads as money: "INV0042" qualifies,
// "1234.50" does not.
bool Tokenizer::isID(const QString &trimmedWord)
{
    if (parseMoney(trimmedWord))
        return false;
    int run = 0;
    for (const char32_t c : codePoints(trimmedWord)) {
        run = isNumber(c) ? run + 1 : 0;
        if (run >= 4)
            return true;
    }
    return false;
}

// Returns the input when fewer than two tokens are boxed, when boxed tokens are under half of all
// tokens, or when no box has positive height. Otherwise only the boxed tokens come back, ordered
// by line and then by x.
QList<NelkaToken> Tokenizer::reline(const QList<NelkaToken> &tokens)
{
    QList<NelkaToken> boxed;
    for (const NelkaToken &t : tokens) {
        if (t.box)
            boxed.append(t);
    }
    if (boxed.size() < 2 || tokens.size() > 2 * boxed.size())
        return tokens;
    std::vector<double> heights;
    for (const NelkaToken &t : boxed) {
        if (t.box->h > 0)
            heights.push_back(t.box->h);
    }
    if (heights.empty())
        return tokens;
    std::sort(heights.begin(), heights.end());
    // Upper median for an even count: heights 1, 2, 3, 4 give 3.
    const double median = heights[heights.size() / 2];

    std::stable_sort(boxed.begin(), boxed.end(), [](const NelkaToken &a, const NelkaToken &b) {
        return lineOrderKey(a.box->centerY()) > lineOrderKey(b.box->centerY());
    });
    const double tol = std::max(0.55 * median, 0.007);
    std::vector<qint64> lines(static_cast<size_t>(boxed.size()));
    qint64 line = 0;
    double anchor = boxed.first().box->centerY();
    for (qsizetype i = 1; i < boxed.size(); ++i) {
        const double cy = boxed[i].box->centerY();
        // A NaN distance never starts a line, matching the comparison as written.
        if (std::abs(anchor - cy) >= tol) {
            ++line;
            anchor = cy;
        }
        lines[static_cast<size_t>(i)] = line;
    }
    for (qsizetype i = 0; i < boxed.size(); ++i)
        boxed[i].lineID = lines[static_cast<size_t>(i)];
    std::stable_sort(boxed.begin(), boxed.end(), [](const NelkaToken &a, const NelkaToken &b) {
        if (a.lineID != b.lineID)
            return a.lineID < b.lineID;
        return lineOrderKey(a.box->x) < lineOrderKey(b.box->x);
    });
    return boxed;
}

// Month then day is tried before day then month, and only adjacent tokens with the same lineID
// join. A year-like token right after the pair on that line is added too.
QList<NelkaToken> Tokenizer::mergeSplitDates(const QList<NelkaToken> &tokens)
{
    const qsizetype n = tokens.size();
    if (n < 2)
        return tokens;
    QList<NelkaToken> out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const bool nextOnLine = i + 1 < n && tokens[i + 1].lineID == tokens[i].lineID;
        const bool monthDay = nextOnLine && monthOf(tokens[i]) && dayOf(tokens[i + 1]);
        const bool dayMonth = !monthDay && nextOnLine && dayOf(tokens[i]) && monthOf(tokens[i + 1]);
        if (!monthDay && !dayMonth) {
            out.append(tokens[i]);
            ++i;
            continue;
        }
        QList<NelkaToken> group{tokens[i], tokens[i + 1]};
        const qint64 lineID = tokens[i].lineID;
        i += 2;
        if (i < n && tokens[i].lineID == lineID && yearOf(tokens[i])) {
            group.append(tokens[i]);
            ++i;
        }
        out.append(mergeGroup(group));
    }
    return out;
}

} // namespace nelka
