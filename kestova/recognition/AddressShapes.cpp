#include "kestova/recognition/AddressShapes.h"

#include "kestova/recognition/RegexPattern.h"
#include "kestova/recognition/TextNormalizers.h"

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

bool isPostcodeLine(const QString &line)
{
    static const RegexPattern postcode(
        uR"re((?<![\w\-/.:#])\d{5}(?![\w\-/.:])|)re"
        uR"re((?<![\w\-/.:#,])\d{4}\s+\p{Lu}\p{L}{2,}|\p{L}{3,},?\s+\d{4}\s*$|)re"
        uR"re(\b(?:NSW|VIC|QLD|TAS|ACT|NT|SA|WA)\s+\d{4}\b|)re"
        uR"re(\b\d{4}\s?[A-Z]{2}\s+\p{Lu}\p{L}+|\b\d{2}-\d{3}\s+\p{Lu}\p{L}+|\b\d{3}\s\d{2}\s+\p{Lu}\p{L}+|)re"
        uR"re(\p{L}{3,}[ ,\-]{1,3}\d{3}\s?\d{3}\s*\.?\s*$|)re"
        uR"re(\b[A-Z]{1,2}\d[A-Z\d]?\s*\d[A-Z]{2}\b|\b[A-Z]\d[A-Z]\s?\d[A-Z]\d\b|〒\s?\d{3}-\d{4})re"_s);
    static const RegexPattern placeWord(uR"re(\p{L}{3,})re"_s);
    // Every postcode shape holds at least two digits (a character beyond the
    // first plane, which may be one, counts as one).
    qsizetype digits = 0;
    for (const QChar c : line)
        digits += c.isDigit() || c.isSurrogate() ? 1 : 0;
    if (digits < 2)
        return false;
    return postcode.matches(line) && placeWord.matches(line);
}

bool hasStreetWord(const QString &line)
{
    static const RegexPattern street(
        uR"re(\b(jalan|jln|jl|lorong|lrg|taman|tmn|persiaran|lebuh|lebuhraya|kampung|kg|bandar|kawasan|)re"
        uR"re(street|st|road|rd|avenue|ave|lane|ln|drive|dr|boulevard|blvd|way|highway|hwy|place|pl|)re"
        uR"re(court|ct|parkway|square|sq|crescent|terrace|close|floor|flr|level|lvl|lot|unit|suite|ste|block|blk|)re"
        uR"re(building|bldg|plaza|mall|centre|center|complex|tower|wisma|menara|bangunan|)re"
        uR"re(str|weg|platz|allee|gasse|ring|damm|rue|chemin|boulevard|quai|via|viale|piazza|corso|calle|)re"
        uR"re(avenida|carrer|paseo|straat|laan|plein|gracht|gatan|vägen|ulica|ul|al|caddesi|cad|sokak|sk|)re"
        uR"re(mahallesi|mah|marg|nagar)\b|)re"
        // Dutch, German and Swedish street names end in the word: "Hauptstr.",
        // "Damstraat", "Storgatan".
        uR"re((straße|strasse|str\.|straat|gracht|gatan|vägen|weg|laan|plein)(?!\w))re"_s,
        RegexPattern::Case::Insensitive);
    return street.matches(line);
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
    static const RegexPattern outside(
        uR"re((?<!\d):(?=\s*\S)|@|www\.|https?://|\b(tel|telephone|phone|fax|hp|mobile|gst|vat|reg|regn|tax|invoice|receipt|)re"
        uR"re(inv|ref|id|doc|bill|order|table|cashier|counter|pos|terminal|trans|member|card|)re"
        uR"re(sdn|bhd|berhad|ltd|limited|llc|inc|gmbh|pte|pty|plc|corp|co\.)(?!\w))re"_s,
        RegexPattern::Case::Insensitive);
    if (outside.matches(line)) {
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
    // Where the street word comes first ("Jalan Jejaka, Taman Maluri",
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
