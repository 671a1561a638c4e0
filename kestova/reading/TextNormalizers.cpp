/*
 * Text helpers for receipt lines: counting and walking user-perceived characters, classifying
 * them, lower-casing, trimming, splitting and parsing numbers. Most functions take a fast path
 * when every code unit is one character or plain ASCII. Otherwise they fall back to
 * QTextBoundaryFinder or the full Unicode mapping. lowercasedLines keeps the last list it lowered
 * on each thread, so several readers of the same lines share one result.
 */
#include "kestova/reading/TextNormalizers.h"

#include "kestova/reading/ReceiptPatterns.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kestova {

namespace {

// Gives 0 for an empty text; a lone surrogate is returned as its own unit.
char32_t firstCodePoint(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const QChar first = text.at(0);
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    return first.unicode();
}

// Text below U+0300 without a CR LF pair has one character per code unit,
// which spares the boundary finder on almost every receipt line.
bool isOneUnitPerCharacter(QStringView text)
{
    char16_t previous = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0300 || (previous == u'\r' && u == u'\n'))
            return false;
        previous = u;
    }
    return true;
}

// Calls f(character) for each user-perceived character, in order; f returns
// false to stop early.
template <typename F> void forEachCharacter(QStringView text, F &&f)
{
    if (isOneUnitPerCharacter(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!f(text.mid(i, 1)))
                return;
        }
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        // A result not past start, as when no boundary is left, takes the rest of the text as one
        // character, so the loop always ends.
        qsizetype next = finder.toNextBoundary();
        if (next <= start)
            next = text.size();
        if (!f(text.mid(start, next - start)))
            return;
        start = next;
    }
}

// Tabs and Unicode space separators only; line breaks are not included.
bool isSpaceOrTab(char32_t cp)
{
    return cp == u'\t' || QChar::category(cp) == QChar::Separator_Space;
}

} // namespace

qsizetype graphemeCount(QStringView text)
{
    if (isOneUnitPerCharacter(text))
        return text.size();
    qsizetype count = 0;
    forEachCharacter(text, [&](QStringView) {
        ++count;
        return true;
    });
    return count;
}

// The count of characters before a code-unit offset, clamped to the text: in "e" with a combining
// accent and then "x", offset 2 is column 1.
qsizetype graphemeColumn(QStringView text, qsizetype utf16Offset)
{
    return graphemeCount(text.first(qBound<qsizetype>(0, utf16Offset, text.size())));
}

// Letter numbers count as letters. A character is judged by its first code point, so a combining
// mark goes with its base.
bool isLetterCharacter(QStringView character)
{
    const char32_t cp = firstCodePoint(character);
    return cp != 0 && (QChar::isLetter(cp) || QChar::category(cp) == QChar::Number_Letter);
}

bool isNumberCharacter(QStringView character)
{
    const char32_t cp = firstCodePoint(character);
    return cp != 0 && QChar::isNumber(cp);
}

qsizetype letterCount(QStringView text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&](QStringView c) {
        if (isLetterCharacter(c))
            ++count;
        return true;
    });
    return count;
}

// Counts code units, not characters, so a digit outside the basic plane is not counted.
qsizetype digitCount(QStringView text)
{
    return std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// An empty text counts as ASCII.
bool isPlainAscii(QStringView text)
{
    char16_t seen = 0;
    for (const QChar c : text)
        seen |= c.unicode();
    return seen < 0x80;
}

QString lowercased(const QString &text)
{
    // Nearly every receipt line is plain ASCII, where the full mapping is the
    // ASCII one; a text without capitals comes back shared, not copied.
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    char16_t seen = 0;
    bool upper = false;
    for (qsizetype i = 0; i < n; ++i) {
        seen |= units[i];
        // The subtraction wraps below 'A', so only A to Z compare under 26.
        upper |= static_cast<char16_t>(units[i] - u'A') < 26;
    }
    if (seen >= 0x80) {
        // A capital dotted I is Turkish: its small letter is a plain i ("NAKİT"
        // is "nakit"), not an i with a combining dot. The text between them is
        // lower-cased piece by piece, in one pass over a line of many.
        if (!text.contains(QChar(0x130)))
            return text.toLower();
        QString lower;
        lower.reserve(n);
        qsizetype from = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (units[i] != 0x130)
                continue;
            lower += QStringView(text).mid(from, i - from).toString().toLower();
            lower += u'i';
            from = i + 1;
        }
        lower += QStringView(text).mid(from).toString().toLower();
        return lower;
    }
    if (!upper)
        return text;
    // Plain ASCII with capitals: each unit from A to Z moves up by 32, and other units are copied.
    QString out(n, Qt::Uninitialized);
    auto *target = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        target[i] = static_cast<char16_t>(u + (static_cast<char16_t>(u - u'A') < 26 ? u'a' - u'A' : 0));
    }
    return out;
}

QStringList lowercasedLines(const QStringList &lines)
{
    // Lists sharing their data compare equal without a scan.
    struct Last {
        QStringList lines;
        QStringList lowered;
        bool valid = false;
    };
    thread_local Last last;
    // One entry per thread: the same lines asked for again get the stored result, and a different
    // list replaces the entry.
    if (last.valid && last.lines == lines)
        return last.lowered;
    QStringList lowered;
    lowered.reserve(lines.size());
    for (const QString &line : lines)
        lowered.append(lowercased(line));
    last = {lines, lowered, true};
    return lowered;
}

QString trimmedSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

// Returns the string itself when there is nothing to trim.
QString trimmedSpaces(const QString &text)
{
    // (A text over a buffer it does not own is copied, as a view is.)
    if (text.isEmpty() || isSpaceOrTab(text.front().unicode()) || isSpaceOrTab(text.back().unicode()) ||
        !text.data_ptr().isMutable())
        return trimmedSpaces(QStringView(text));
    return text;
}

// Splits only on U+0020 and drops empty pieces, so a run of spaces counts once and tabs stay
// inside pieces.
QStringList splitOnSpaces(QStringView text)
{
    QStringList out;
    for (const QStringView piece : text.split(u' ', Qt::SkipEmptyParts))
        out.append(piece.toString());
    return out;
}

// Takes plain ASCII only: empty or non-ASCII text, leading whitespace, trailing characters and
// infinite or NaN results all give none. Example: "+3.5" gives 3.5, while "++3" and "3.5 " give
// none.
std::optional<double> parseDecimalNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::string ascii;
    ascii.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    const char first = ascii.front();
    if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' || first == '\r')
        return std::nullopt;
    const char *begin = ascii.data();
    const char *end = begin + ascii.size();
    // The C library accepts one leading plus sign; from_chars does not.
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '+' || *begin == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The last '.' or ',' is the decimal mark, and the other mark is a group mark that is dropped.
// "1.234,56" reads 1234.56 and "1,234" reads 1.234. "1.234.567" gives none, because its extra
// points are kept.
std::optional<double> parseAmountText(QStringView text)
{
    qsizetype separator = -1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) == u'.' || text.at(i) == u',') {
            separator = i;
            break;
        }
    }
    if (separator < 0)
        return parseDecimalNumber(text);
    const QChar decimal = text.at(separator);
    const QChar thousands = decimal == u'.' ? QChar(u',') : QChar(u'.');
    // Amounts are short: the text without its group marks stays on the stack.
    QVarLengthArray<QChar, 32> normal;
    normal.reserve(text.size());
    for (const QChar c : text) {
        if (c == thousands)
            continue;
        normal.append(c == decimal ? QChar(u'.') : c);
    }
    return parseDecimalNumber(QStringView(normal.constData(), normal.size()));
}

QString trimOCRField(const QString &text)
{
    // Private-use characters, U+E000 to U+F8FF, and spaces and tabs are stripped from both ends; a
    // surrogate stops the trim.
    auto trimmable = [](char32_t cp) { return (cp >= 0xE000 && cp <= 0xF8FF) || isSpaceOrTab(cp); };
    QStringView view(text);
    while (!view.isEmpty()) {
        const QChar c = view.front();
        if (c.isSurrogate() || !trimmable(c.unicode()))
            break;
        view = view.sliced(1);
    }
    while (!view.isEmpty()) {
        const QChar c = view.back();
        if (c.isSurrogate() || !trimmable(c.unicode()))
            break;
        view.chop(1);
    }
    return view.size() == text.size() ? text : view.toString();
}

QString alphanumericLowercased(const QString &text)
{
    const QString lower = lowercased(text);
    QString out;
    out.reserve(lower.size());
    // Whole characters are kept or dropped, so a kept letter keeps its combining marks.
    forEachCharacter(lower, [&](QStringView c) {
        if (isLetterCharacter(c) || isNumberCharacter(c))
            out.append(c);
        return true;
    });
    return out;
}

QStringList letterWords(const QString &text)
{
    QStringList words;
    QString word;
    forEachCharacter(text, [&](QStringView c) {
        // Apostrophes join words, so "don't stop" gives "don't" and "stop"; only the ASCII
        // apostrophe does this.
        if (isLetterCharacter(c) || c == u"'") {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
        return true;
    });
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// True for empty text. "12/05" and "1.234,5" pass, and "12a" fails at its letter.
bool isNumericPunctuation(QStringView text)
{
    bool all = true;
    forEachCharacter(text, [&](QStringView c) {
        all = isNumberCharacter(c) || c == u"." || c == u"," || c == u"-" || c == u" " || c == u"/";
        return all;
    });
    return all;
}

// Any number character counts, not only decimal digits; empty text gives true.
bool isAllDigits(QStringView text)
{
    bool all = true;
    forEachCharacter(text, [&](QStringView c) {
        all = isNumberCharacter(c);
        return all;
    });
    return all;
}

bool containsClosingPhrase(const QString &text)
{
    const QString lower = lowercased(text);
    for (const QString &phrase : ReceiptFieldMapper::closingPhrases()) {
        if (lower.contains(phrase))
            return true;
    }
    return false;
}

bool startsWithAny(const QString &text, const QStringList &words)
{
    // Asked of every line for lists of dozens of words: a word that is longer
    // than the text or starts with another unit is passed over at once.
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &w) {
        // The length test comes first, so front() is read only when the text is at least as long
        // as the word. An empty word matches every text.
        if (!w.isEmpty() && (w.size() > text.size() || w.front() != text.front()))
            return false;
        return text.startsWith(w);
    });
}

} // namespace kestova
