#include "kestova/reading/AddressShapes.h"

#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/TextNormalizers.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// What the patterns' \w means in ASCII text.
bool isAsciiWordUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// A fixed list of lower-case words, looked up without building a string.
class WordList {
public:
    explicit WordList(const QStringList &words) : m_words(words)
    {
        for (const QString &word : m_words)
            m_set.insert(std::u16string_view(reinterpret_cast<const char16_t *>(word.constData()),
                                             static_cast<size_t>(word.size())));
    }
    bool contains(std::u16string_view word) const { return m_set.count(word) != 0; }

private:
    QStringList m_words;
    std::unordered_set<std::u16string_view> m_set;
};

// The word-list patterns below are tried at every word of every line, and
// the engine tries their dozens of words one after another. In plain ASCII
// text a word the list names with \b on both sides is a whole run of word
// units, so such a line is read run by run instead. Calls `found` with each
// run of the lower-cased line and the text after it; stops at the first true.
template <typename Found> bool anyAsciiRun(const QString &lower, Found &&found)
{
    const std::u16string_view text(reinterpret_cast<const char16_t *>(lower.constData()),
                                   static_cast<size_t>(lower.size()));
    size_t i = 0;
    while (i < text.size()) {
        if (!isAsciiWordUnit(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && isAsciiWordUnit(text[end]))
            ++end;
        if (found(text.substr(i, end - i), text.substr(end)))
            return true;
        i = end;
    }
    return false;
}

bool endsWith(std::u16string_view text, std::u16string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isAsciiSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// isOutsideAddress's pattern on a plain ASCII line: a colon that follows no
// digit and has something after it, an "@", a web address, or one of the
// label and legal-form words ("co" only with its point and no word unit
// right after that).
bool outsideAscii(const QString &line)
{
    const auto *u = reinterpret_cast<const char16_t *>(line.constData());
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (u[i] == u'@')
            return true;
        if (u[i] == u':' && (i == 0 || u[i - 1] < u'0' || u[i - 1] > u'9') &&
            std::any_of(u + i + 1, u + n, [](char16_t c) { return !isAsciiSpace(c); }))
            return true;
    }
    const QString lower = lowercased(line);
    if (lower.contains(u"www.") || lower.contains(u"http://") || lower.contains(u"https://"))
        return true;
    static const WordList words(addressOutsideWords());
    return anyAsciiRun(lower, [](std::u16string_view word, std::u16string_view after) {
        return words.contains(word) || (word == u"co" && !after.empty() && after[0] == u'.' &&
                                        (after.size() == 1 || !isAsciiWordUnit(after[1])));
    });
}

} // namespace

bool isPostcodeLine(const QString &line)
{
    // The shapes that open with a digit, apart: the engine then skips every
    // position without one at once. Each holds three digits in a row.
    static const RegexPattern digitFirst(
        uR"re((?<![\w\-/.:#])\d{5}(?![\w\-/.:])|(?<![\w\-/.:#,])\d{4}\s+\p{Lu}\p{L}{2,}|)re"
        uR"re(\b\d{4}\s?[A-Z]{2}\s+\p{Lu}\p{L}+|\b\d{2}-\d{3}\s+\p{Lu}\p{L}+|\b\d{3}\s\d{2}\s+\p{Lu}\p{L}+|)re"
        uR"re(〒\s?\d{3}-\d{4})re"_s,
        RegexPattern::Case::Sensitive, 3);
    static const RegexPattern letterFirst(
        uR"re(\p{L}{3,},?\s+\d{4}\s*$|\b(?:NSW|VIC|QLD|TAS|ACT|NT|SA|WA)\s+\d{4}\b|)re"
        uR"re(\p{L}{3,}[ ,\-]{1,3}\d{3}\s?\d{3}\s*\.?\s*$|)re"
        uR"re(\b[A-Z]{1,2}\d[A-Z\d]?\s*\d[A-Z]{2}\b|\b[A-Z]\d[A-Z]\s?\d[A-Z]\d\b)re"_s);
    static const RegexPattern placeWord(uR"re(\p{L}{3,})re"_s);
    // Every postcode shape holds at least two digits (a character beyond the
    // first plane, which may be one, counts as one), and those that open
    // with a letter three in a row or a capital A to Z right before a digit
    // (the British and Canadian codes); beyond ASCII a digit may be any
    // script's.
    qsizetype digits = 0;
    qsizetype run = 0;
    bool threeInARow = false;
    bool capitalBeforeDigit = false;
    bool afterCapital = false;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        const bool digit = c.isDigit() || c.isSurrogate();
        digits += digit ? 1 : 0;
        run = digit ? run + 1 : 0;
        threeInARow = threeInARow || run >= 3;
        capitalBeforeDigit = capitalBeforeDigit || (afterCapital && digit);
        afterCapital = u >= u'A' && u <= u'Z';
    }
    if (digits < 2)
        return false;
    const bool letterFirstMay = threeInARow || capitalBeforeDigit;
    return (digitFirst.matches(line) || (letterFirstMay && letterFirst.matches(line))) &&
           placeWord.matches(line);
}

bool hasStreetWord(const QString &line)
{
    // "str." is a street only with its point; the other endings end a word.
    static const RegexPattern street(uR"re(\b(?:)re"_s + wordAlternation(streetWords()) +
                                         uR"re()\b|(?:)re"_s + wordAlternation(streetEndings()) +
                                         uR"re(|str\.)(?!\w))re"_s,
                                     RegexPattern::Case::Insensitive);
    if (!isPlainAscii(line))
        return street.matches(line);
    static const WordList words(streetWords());
    return anyAsciiRun(lowercased(line), [](std::u16string_view word, std::u16string_view after) {
        if (words.contains(word))
            return true;
        for (const QString &end : streetEndings()) {
            if (endsWith(word, std::u16string_view(reinterpret_cast<const char16_t *>(end.constData()),
                                                   static_cast<size_t>(end.size()))))
                return true;
        }
        // "str." with no word unit right after the point.
        return endsWith(word, u"str") && !after.empty() && after[0] == u'.' &&
               (after.size() == 1 || !isAsciiWordUnit(after[1]));
    });
}

bool isAddressStart(const QString &line)
{
    static const RegexPattern start(uR"re(^\s*(\d|(?:)re"_s + wordAlternation(premisesWords()) +
                                        uR"re()\b\.?\s*\d?))re"_s,
                                    RegexPattern::Case::Insensitive);
    return start.matches(line);
}

bool isCountryOrStateLine(const QString &line)
{
    static const RegexPattern place(uR"re(^(?:)re"_s +
                                        wordAlternation(countryAndStateNames()).replace(u"\\ "_s, u"\\s+"_s) +
                                        uR"re()[.,]?$)re"_s,
                                    RegexPattern::Case::Insensitive);
    return place.matches(trimmedSpaces(line));
}

bool isOutsideAddress(const QString &line)
{
    static const RegexPattern outside(uR"re((?<!\d):(?=\s*\S)|@|www\.|https?://|\b(?:)re"_s +
                                          wordAlternation(addressOutsideWords()) + uR"re(|co\.)(?!\w))re"_s,
                                      RegexPattern::Case::Insensitive);
    if (isPlainAscii(line) ? outsideAscii(line) : outside.matches(line)) {
        return true;
    }
    int digits = 0;
    int letters = 0;
    for (const QChar c : line) {
        digits += c.isDigit() ? 1 : 0;
        letters += c.isLetter() ? 1 : 0;
    }
    return digits > letters;
}

bool looksLikeAddressLine(const QString &line)
{
    const QString trimmed = trimmedSpaces(line);
    if (trimmed.isEmpty() || isOutsideAddress(trimmed)) {
        return false;
    }
    if (isPostcodeLine(trimmed)) {
        return true;
    }
    // A numbered premises or floor and a comma open an address even when recognition
    // has garbled the street word after it ("No. 12, Jl. n ...").
    static const RegexPattern premises(uR"re(^(?:)re"_s + wordAlternation(premisesWords()) +
                                           uR"re()\s*\.?\s*\d+[a-z]?(-\d+[a-z]?)?\s*,)re"_s,
                                       RegexPattern::Case::Insensitive);
    // Where the street word comes first ("Jalan Kenanga, Taman Seri Muda",
    // "Calle Mayor 5"), a line opening with it and holding a number or a
    // comma is a street line without a house number before it.
    static const RegexPattern streetFirst(uR"re(^(?:)re"_s + wordAlternation(streetFirstWords()) +
                                              uR"re()\.?\s+\p{L}.*[,\d])re"_s,
                                          RegexPattern::Case::Insensitive);
    return (hasStreetWord(trimmed) && (isAddressStart(trimmed) || trimmed.endsWith(u','))) ||
           premises.matches(trimmed) || streetFirst.matches(trimmed);
}

// An address line in the scripts written without blanks: a number and two
// of the units an address is written in, each right after a letter of the
// script ("東京都渋谷区道玄坂1-2-3", "서울특별시 강남구 테헤란로 123").
bool isUnspacedAddressLine(const QString &line)
{
    if (!holdsUnspacedScript(line) ||
        !std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    int units = 0;
    for (const QString &unit : cjkAddressUnits()) {
        for (qsizetype at = line.indexOf(unit); at >= 0; at = line.indexOf(unit, at + unit.size())) {
            if (at > 0 && isCjkLetter(line.at(at - 1)))
                ++units;
        }
    }
    return units >= 2;
}

bool isStreetAndNumberLine(const QString &line)
{
    const QString trimmed = trimmedSpaces(line);
    if (trimmed.isEmpty() || graphemeCount(trimmed) > 60)
        return false;
    if (isUnspacedAddressLine(trimmed))
        return true;
    // A house number: up to five digits standing on their own, with a letter
    // or a second number after them ("14", "14a", "12-14", "No: 15"), never
    // an amount ("12.50") or a word's part.
    static const RegexPattern houseNumber(
        uR"re((?<![\p{L}\d,])(?<!\d\.)\d{1,5}(?:\s?\p{L}(?!\p{L}))?(?:\s?[-/]\s?\d{1,5}\p{L}?)?(?![\d]|[.,]\d))re"_s);
    return houseNumber.matches(trimmed) && hasStreetWord(trimmed);
}

} // namespace kestova::ReceiptFieldMapper
