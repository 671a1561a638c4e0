/*
 * Text helpers that work per Unicode code point rather than per UTF-16 unit. codePoints decodes
 * surrogate pairs and appendCodePoint encodes back, and the counting, filtering and word-splitting
 * functions are built on that pair. characterCount counts grapheme clusters with
 * QTextBoundaryFinder and has a fast path for plain ASCII. readDouble and readInteger parse
 * ASCII-only text with std::from_chars, so the result does not depend on locale, and they return
 * nullopt on any failure or leftover character.
 */
#include "nelka/NelkaText.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <charconv>
#include <cmath>
#include <string>

namespace nelka::text {

std::u32string codePoints(QStringView text)
{
    std::u32string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only a high surrogate followed by a low one is joined; an unpaired half is pushed as its
        // own 16-bit value, so the output never loses a unit.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

void appendCodePoint(QString &out, char32_t c)
{
    // Surrogate halves and values past Unicode keep the decoder's own answer.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        out.append(QString::fromUcs4(&c, 1));
    } else if (QChar::requiresSurrogates(c)) {
        // Worked example: U+1F600 minus 0x10000 is 0xF600, giving the high half 0xD800 + 0x3D =
        // 0xD83D and the low half 0xDC00 + 0x200 = 0xDE00.
        const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
        out.append(pair, 2);
    } else {
        out.append(QChar(char16_t(c)));
    }
}

bool isNumber(char32_t c)
{
    return QChar::isNumber(c);
}

bool isLetter(char32_t c)
{
    return QChar::isLetter(c);
}

bool isUpper(char32_t c)
{
    return QChar::isUpper(c);
}

// Counts grapheme clusters, so a letter followed by a combining accent counts 1 and CR LF counts
// 1.
qsizetype characterCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // Plain ASCII without CR LF: one character per unit.
    bool simple = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || c == u'\r') {
            simple = false;
            break;
        }
    }
    if (simple)
        return text.size();
    // QTextBoundaryFinder takes a QString, not a view, so the text is copied first.
    const QString copy = text.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, copy);
    qsizetype count = 0;
    // Each boundary after position 0 closes one cluster; -1 comes after the end, so "abc" yields
    // 3.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

qsizetype numberCount(QStringView text)
{
    qsizetype n = 0;
    for (const char32_t c : codePoints(text))
        n += isNumber(c) ? 1 : 0;
    return n;
}

qsizetype letterCount(QStringView text)
{
    qsizetype n = 0;
    for (const char32_t c : codePoints(text))
        n += isLetter(c) ? 1 : 0;
    return n;
}

// Lowercases, then keeps only letters and numbers, e.g. "Total: 12.50" becomes "total1250";
// spaces, punctuation and symbols are dropped.
QString comparisonForm(QStringView text)
{
    const QString lower = text.toString().toLower();
    QString out;
    out.reserve(lower.size());
    for (const char32_t c : codePoints(lower)) {
        if (isLetter(c) || isNumber(c))
            appendCodePoint(out, c);
    }
    return out;
}

QString lettersOnlyLower(QStringView text)
{
    const QString lower = text.toString().toLower();
    QString out;
    out.reserve(lower.size());
    for (const char32_t c : codePoints(lower)) {
        if (isLetter(c))
            appendCodePoint(out, c);
    }
    return out;
}

// Maximal runs of letters, case kept; digits and everything else split words, so "ab1cd" gives
// ["ab", "cd"] and empty runs are never added.
QStringList letterWords(QStringView text)
{
    QStringList out;
    QString current;
    for (const char32_t c : codePoints(text)) {
        if (isLetter(c)) {
            appendCodePoint(current, c);
        } else if (!current.isEmpty()) {
            out.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// Separators are tested per UTF-16 unit, and a piece is appended only when it is non-empty, so
// consecutive separators produce nothing.
QStringList splitWords(QStringView text, QStringView separators)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!separators.contains(c))
            continue;
        if (c == u'\n' && i > 0 && text[i - 1] == u'\r')
            continue;
        if (i > start)
            out.append(text.mid(start, i - start).toString());
        start = i + 1;
    }
    if (start < text.size())
        out.append(text.mid(start).toString());
    return out;
}

// The last piece is always appended, so empty text gives one empty line and a trailing LF gives a
// trailing empty line.
QStringList splitLines(QStringView text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r'))
            continue;
        out.append(text.mid(start, i - start).toString());
        start = i + 1;
    }
    out.append(text.mid(start).toString());
    return out;
}

// Non-ASCII input is rejected before parsing; for example "2.5" gives 2.5, "2.5x" fails because
// ptr stops before the end, and "inf", "nan" or an overflowing "1e400" fail the finiteness or
// error check.
std::optional<double> readDouble(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    const char *first = bytes.data();
    const char *last = first + bytes.size();
    // One leading plus sign is accepted as the C grammar does.
    if (*first == '+') {
        ++first;
        // from_chars accepts '-', so without this check "+-1" would parse as -1; a lone "+" or
        // "++1" is rejected too.
        if (first == last || *first == '+' || *first == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Accepts ASCII digits only, so no sign or space; leading zeros are fine ("0042" gives 42), and a
// value past the qint64 range makes from_chars report out of range, giving nullopt.
std::optional<qint64> readInteger(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value, 10);
    if (ec != std::errc() || ptr != bytes.data() + bytes.size())
        return std::nullopt;
    return value;
}

} // namespace nelka::text
