#include "kestova/recognition/AddressShapes.h"

#include "kestova/recognition/RegexPattern.h"
#include "kestova/recognition/TextNormalizers.h"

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

// The words of a label or a legal form that keep a line out of an address
// ("co." aside: it needs its point).
const QStringList &outsideWords()
{
    static const QStringList words = {
        u"tel"_s,     u"telephone"_s, u"phone"_s,    u"fax"_s,     u"hp"_s,      u"mobile"_s,  u"gst"_s,
        u"vat"_s,     u"reg"_s,       u"regn"_s,     u"tax"_s,     u"invoice"_s, u"receipt"_s, u"inv"_s,
        u"ref"_s,     u"id"_s,        u"doc"_s,      u"bill"_s,    u"order"_s,   u"table"_s,   u"cashier"_s,
        u"counter"_s, u"pos"_s,       u"terminal"_s, u"trans"_s,   u"member"_s,  u"card"_s,    u"sdn"_s,
        u"bhd"_s,     u"berhad"_s,    u"ltd"_s,      u"limited"_s, u"llc"_s,     u"inc"_s,     u"gmbh"_s,
        u"pte"_s,     u"pty"_s,       u"plc"_s,      u"corp"_s};
    return words;
}

// Words that name a street, a building or a district, in plain ASCII; the
// pattern adds "vägen".
const QStringList &streetWords()
{
    static const QStringList words = {
        u"jalan"_s,     u"jln"_s,       u"jl"_s,      u"lorong"_s,    u"lrg"_s,     u"taman"_s,
        u"tmn"_s,       u"persiaran"_s, u"lebuh"_s,   u"lebuhraya"_s, u"kampung"_s, u"kg"_s,
        u"bandar"_s,    u"kawasan"_s,   u"street"_s,  u"st"_s,        u"road"_s,    u"rd"_s,
        u"avenue"_s,    u"ave"_s,       u"lane"_s,    u"ln"_s,        u"drive"_s,   u"dr"_s,
        u"boulevard"_s, u"blvd"_s,      u"way"_s,     u"highway"_s,   u"hwy"_s,     u"place"_s,
        u"pl"_s,        u"court"_s,     u"ct"_s,      u"parkway"_s,   u"square"_s,  u"sq"_s,
        u"crescent"_s,  u"terrace"_s,   u"close"_s,   u"floor"_s,     u"flr"_s,     u"level"_s,
        u"lvl"_s,       u"lot"_s,       u"unit"_s,    u"suite"_s,     u"ste"_s,     u"block"_s,
        u"blk"_s,       u"building"_s,  u"bldg"_s,    u"plaza"_s,     u"mall"_s,    u"centre"_s,
        u"center"_s,    u"complex"_s,   u"tower"_s,   u"wisma"_s,     u"menara"_s,  u"bangunan"_s,
        u"str"_s,       u"weg"_s,       u"platz"_s,   u"allee"_s,     u"gasse"_s,   u"ring"_s,
        u"damm"_s,      u"rue"_s,       u"chemin"_s,  u"quai"_s,      u"via"_s,     u"viale"_s,
        u"piazza"_s,    u"corso"_s,     u"calle"_s,   u"avenida"_s,   u"carrer"_s,  u"paseo"_s,
        u"straat"_s,    u"laan"_s,      u"plein"_s,   u"gracht"_s,    u"gatan"_s,   u"ulica"_s,
        u"ul"_s,        u"al"_s,        u"caddesi"_s, u"cad"_s,       u"sokak"_s,   u"sk"_s,
        u"mahallesi"_s, u"mah"_s,       u"marg"_s,    u"nagar"_s};
    return words;
}

// Dutch, German and Swedish street names end in the word ("Damstraat",
// "Storgatan"), in plain ASCII; the pattern adds "straße", "vägen" and "str.".
const QStringList &streetEndings()
{
    static const QStringList endings = {u"strasse"_s, u"straat"_s, u"gracht"_s, u"gatan"_s,
                                        u"weg"_s,     u"laan"_s,   u"plein"_s};
    return endings;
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
    static const WordList words(outsideWords());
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
    // with a letter three in a row or a capital A to Z (the British and
    // Canadian codes); beyond ASCII a digit may be any script's.
    qsizetype digits = 0;
    qsizetype run = 0;
    bool threeInARow = false;
    bool capital = false;
    bool ascii = true;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        const bool digit = c.isDigit() || c.isSurrogate();
        digits += digit ? 1 : 0;
        run = digit ? run + 1 : 0;
        threeInARow = threeInARow || run >= 3;
        capital = capital || (u >= u'A' && u <= u'Z');
        ascii = ascii && u < 0x80;
    }
    if (digits < 2)
        return false;
    const bool letterFirstMay = threeInARow || capital || !ascii;
    return (digitFirst.matches(line) || (letterFirstMay && letterFirst.matches(line))) &&
           placeWord.matches(line);
}

bool hasStreetWord(const QString &line)
{
    static const RegexPattern street(uR"re(\b()re"_s + streetWords().join(u'|') + uR"re(|vägen)\b|()re"_s +
                                         streetEndings().join(u'|') + uR"re(|straße|vägen|str\.)(?!\w))re"_s,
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
    static const RegexPattern start(uR"re(^\s*(\d|(no|lot|unit|suite|ste|blk|block)\b\.?\s*\d?))re"_s,
                                    RegexPattern::Case::Insensitive);
    return start.matches(line);
}

bool isCountryOrStateLine(const QString &line)
{
    static const RegexPattern place(
        uR"re(^(malaysia|singapore|indonesia|india|australia|new zealand|united kingdom|uk|ireland|)re"
        uR"re(germany|deutschland|france|italia|italy|espa[ñn]a|spain|nederland|belgi[eë]|belgique|)re"
        uR"re(schweiz|suisse|svizzera|switzerland|sverige|sweden|polska|poland|t[üu]rkiye|turkey|)re"
        uR"re(canada|usa|united states|m[ée]xico|japan|korea|china|south africa|)re"
        // Malaysian states with their honorific, and Indonesian provinces.
        uR"re(selangor(\s+darul\s+ehsan)?|johor(\s+darul\s+ta'?a?zim)?|kedah(\s+darul\s+aman)?|)re"
        uR"re(kelantan(\s+darul\s+naim)?|melaka|malacca|negeri\s+sembilan(\s+darul\s+khusus)?|)re"
        uR"re(pahang(\s+darul\s+makmur)?|perak(\s+darul\s+ridzuan)?|perlis|pulau\s+pinang|penang|sabah|)re"
        uR"re(sarawak|terengganu(\s+darul\s+iman)?|wilayah\s+persekutuan|kuala\s+lumpur|putrajaya|labuan|)re"
        uR"re(dki\s+jakarta|jawa\s+(barat|tengah|timur)|banten|bali|di\s+yogyakarta)[.,]?$)re"_s,
        RegexPattern::Case::Insensitive);
    return place.matches(trimmedSpaces(line));
}

bool isOutsideAddress(const QString &line)
{
    static const RegexPattern outside(uR"re((?<!\d):(?=\s*\S)|@|www\.|https?://|\b()re"_s +
                                          outsideWords().join(u'|') + uR"re(|co\.)(?!\w))re"_s,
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
    static const RegexPattern premises(
        uR"re(^(no|lot|unit|blk|block|level|lvl|floor|flr|suite|ste)\s*\.?\s*\d+[a-z]?(-\d+[a-z]?)?\s*,)re"_s,
        RegexPattern::Case::Insensitive);
    // Where the street word comes first ("Jalan Kenanga, Taman Seri Muda",
    // "Calle Mayor 5"), a line opening with it and holding a number or a
    // comma is a street line without a house number before it.
    static const RegexPattern streetFirst(
        uR"re(^(jalan|jln|jl|lorong|lrg|taman|tmn|persiaran|lebuh|lebuhraya|kampung|kg|kawasan|wisma|menara|)re"
        uR"re(rue|calle|avenida|carrer|paseo|piazza|corso|viale|ulica)\.?\s+\p{L}.*[,\d])re"_s,
        RegexPattern::Case::Insensitive);
    return (hasStreetWord(trimmed) && (isAddressStart(trimmed) || trimmed.endsWith(u','))) ||
           premises.matches(trimmed) || streetFirst.matches(trimmed);
}

} // namespace kestova::ReceiptFieldMapper
