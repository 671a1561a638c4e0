/*
 * Recognises the pieces of receipt text: amounts, dates, store contact lines, payment and tax
 * lines, and the layouts of item rows, plus two fixed word lists. Each accessor keeps its pattern
 * or list in a function-local static, which C++ builds once even when several threads make the
 * first call together, and every call returns a reference to that object. No accessor depends on
 * another, so they can be called in any order.
 */
#include "kestova/reading/ReceiptPatterns.h"

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

using Case = RegexPattern::Case;

// Reads the literal as UTF-8, so characters such as £, €, », ’, •, ● and © keep their meaning
// inside the character classes.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

const RegexPattern &moneyValueRegex()
{
    // The number may use either grouping form, so "$1,234.56" and "12.345,67" both match. The
    // trailing (?!\d) rejects a third decimal: "1234.567" gives no match at any starting point.
    static const RegexPattern pattern(
        utf8(R"re([\$£€]?\s*((?:\d{1,3}(?:[.,]\d{3})+|\d{1,6})[.,]\d{2})(?!\d))re"), Case::Sensitive, 2);
    return pattern;
}

const RegexPattern &bareAmountLineRegex()
{
    // Anchored at both ends, so nothing but blanks, dashes, one sign, one minus on either side and
    // one letter may surround the amount; "  -12.99 T" matches and "12.99 TAX" does not.
    static const RegexPattern pattern(
        utf8(R"re(^[-\s]*[\$£€]?\s?-?(?:\d{1,3}(?:[.,]\d{3})+|\d{1,6})[.,]\d{2}-?\s*[A-Za-z]?$)re"),
        Case::Sensitive, 2);
    return pattern;
}

const RegexPattern &webDomainRegex()
{
    static const RegexPattern pattern(utf8(R"re([a-z0-9-]+\.(com|net|org|us|co|biz|info)\b)re"),
                                      Case::Insensitive);
    return pattern;
}

const RegexPattern &welcomeMerchantRegex()
{
    // The greeting may be followed by », :, > or - and an optional "the"; the name is 3 to 41
    // characters starting with a letter.
    static const RegexPattern pattern(
        utf8(R"re((?:welcome to|your store)\s*[»:>-]*\s*(?:the\s+)?([A-Za-z][\w '’&°.-]{2,40}))re"),
        Case::Insensitive);
    return pattern;
}

const RegexPattern &leadingDateRegex()
{
    // A digit right after the year keeps it from matching, because the year must be followed by a
    // blank or the line end.
    static const RegexPattern pattern(utf8(R"re(^\s*\d{1,2}[/\-]\d{1,2}[/\-]\d{2,4}(\s|$))re"),
                                      Case::Sensitive, 2);
    return pattern;
}

const RegexPattern &dateOnlyLineRegex()
{
    // Four shapes are accepted: day/month/year numbers, a four-digit year first, a month name then
    // day and year, or day then month name then year. The month alternatives are capturing groups,
    // and \w* lets full month names through.
    static const RegexPattern pattern(
        utf8(
            R"re(^\s*(?:\d{1,2}[/\-]\d{1,2}[/\-]\d{2,4}|\d{4}[/\-]\d{2}[/\-]\d{2}|(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\w*\.?\s+\d{1,2},?\s+\d{4}|\d{1,2}\s+(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\w*\s+\d{4})\s*$)re"),
        Case::Insensitive, 2);
    return pattern;
}

const RegexPattern &mixedCodeRegex()
{
    // The two lookaheads require at least one letter and one digit, so "A1B2" matches while "ABCD"
    // and "1234" do not.
    static const RegexPattern pattern(utf8(R"re(^(?=.*[A-Za-z])(?=.*\d)[A-Za-z0-9]{4,16}$)re"),
                                      Case::Sensitive, 1);
    return pattern;
}

const RegexPattern &labelHashNumberRegex()
{
    // At least two digits must follow the #, so a label with "# 7" is not taken.
    static const RegexPattern pattern(utf8(R"re(^[A-Za-z]{2,10}[.:]?\s*#\s*\d{2,}$)re"), Case::Sensitive, 2);
    return pattern;
}

const RegexPattern &phoneShapeRegex()
{
    // Not anchored, so it also finds a number inside a longer line.
    static const RegexPattern pattern(utf8(R"re(\(?\d{3}\)?[\s\-\.]\d{3}[\s\-\.]\d{4})re"), Case::Sensitive,
                                      4);
    return pattern;
}

const RegexPattern &cityStateCodeZipRegex()
{
    // The city must start a word with a capital and the state must be exactly two capitals; the
    // four-digit ZIP extension is optional.
    static const RegexPattern pattern(
        utf8(R"re((?:^|\s)[A-Z][a-zA-Z]+[.,]?\s+[A-Z]{2}\s+\d{5}(-\d{4})?\b)re"), Case::Sensitive, 5);
    return pattern;
}

const RegexPattern &cityCommaStateZipRegex()
{
    static const RegexPattern pattern(
        utf8(R"re([A-Za-z][A-Za-z\s.]+,\s*[A-Za-z]{2,20}\.?\s+\d{5}(-\d{4})?)re"), Case::Sensitive, 5);
    return pattern;
}

const RegexPattern &streetLineRegex()
{
    // The first word taken whole and one blank before the street word: it
    // matches what "\w+[\w\s]*\s+" would, without trying each split of a
    // long line of words and blanks between them.
    static const RegexPattern pattern(
        utf8(
            R"re(^\d+\s+\w++[\w\s]*\s(street|avenue|boulevard|road|drive|lane|court|place|parkway|highway|st|ave|blvd|rd|dr|ln|way|ct|pl|pkwy|suite|ste|hwy)\b)re"),
        Case::Insensitive);
    return pattern;
}

const RegexPattern &phoneRegex()
{
    // A leading 1 or +1 country code is kept in group 1 while the label stays outside it.
    static const RegexPattern pattern(
        utf8(
            R"re((?:(?:tel|phone|ph|fax|call us)[\s:\.]*)?((?:\+?1[\s\-\.]?)?\(?\d{3}\)?[\s\-\.]\d{3}[\s\-\.]\d{4}))re"),
        Case::Insensitive, 4);
    return pattern;
}

const RegexPattern &emailRegex()
{
    static const RegexPattern pattern(utf8(R"re([A-Z0-9._%+\-]+@[A-Z0-9.\-]+\.[A-Z]{2,})re"),
                                      Case::Insensitive);
    return pattern;
}

const RegexPattern &websiteRegex()
{
    static const RegexPattern pattern(utf8(R"re((?:https?://|www\.)[A-Z0-9.\-]+\.[A-Z]{2,}(?:/[^\s]*)?)re"),
                                      Case::Insensitive);
    return pattern;
}

const RegexPattern &contactCityStateZipRegex()
{
    static const RegexPattern pattern(utf8(R"re([A-Za-z\s]+,\s*[A-Za-z]{2,20}\.?\s+\d{5}(-\d{4})?)re"),
                                      Case::Sensitive);
    return pattern;
}

const RegexPattern &idShapeRegex()
{
    // Underscores too, and groups of digits one blank apart ("0012 3456").
    static const RegexPattern pattern(utf8(R"re(^[A-Z0-9][A-Z0-9\-/_]{2,}(?: \d{3,}){0,3}$)re"),
                                      Case::Sensitive);
    return pattern;
}

const RegexPattern &paidByRegex()
{
    // Group 1 runs over letters and spaces only, so "Paid by: VISA 1234" yields "VISA " with its
    // trailing space.
    static const RegexPattern pattern(
        utf8(
            R"re((?:paid\s+(?:by|with|using)|payment\s+(?:method|type)\s*:?|tendered\s+by)\s*:?\s*([a-z ]{2,30}))re"),
        Case::Insensitive);
    return pattern;
}

const RegexPattern &checkPaymentRegex()
{
    static const RegexPattern pattern(
        utf8(R"re(\bcheck\s*(?:#|no\.?)\s*\d+|\bpaid\s+by\s+check\b|\bcheck\s+payment\b)re"),
        Case::Insensitive);
    return pattern;
}

const RegexPattern &paidViaRegex()
{
    // The inline (?i) makes the match ignore case even though the pattern is built case-sensitive.
    static const RegexPattern pattern(utf8(R"re((?i)(?:amount\s+)?paid\s+via\s+)re"), Case::Sensitive);
    return pattern;
}

const RegexPattern &maskedCardRegex()
{
    // Two or more mask marks come first; "**** 1234" gives "1234", and five digits fail on the
    // word boundary.
    static const RegexPattern pattern(utf8(R"re((?:[•●∙*xX#]{2,}\s*)(\d{4})\b)re"), Case::Sensitive);
    return pattern;
}

const RegexPattern &taxWordRegex()
{
    // The word boundaries keep "taxi" and "TAX1" from matching.
    static const RegexPattern pattern(utf8(R"re(\btax\b)re"), Case::Insensitive);
    return pattern;
}

const RegexPattern &germanVATRateRegex()
{
    // The lazy gap of up to 15 non-digits reaches the first rate after the label; one decimal with
    // either separator is allowed, as in "7,5 %".
    static const RegexPattern pattern(
        utf8(R"re((?:mwst|ust|mehrwertsteuer|umsatzsteuer)\D{0,15}?(\d{1,2}(?:[.,]\d)?)\s*%)re"),
        Case::Insensitive);
    return pattern;
}

const RegexPattern &indianGSTRateRegex()
{
    static const RegexPattern pattern(utf8(R"re((?:cgst|sgst|igst)\D{0,15}?(\d{1,2}(?:[.,]\d)?)\s*%)re"),
                                      Case::Insensitive);
    return pattern;
}

const RegexPattern &qtyTimesPriceItemRegex()
{
    // Two or more blanks must separate the description from the quantity; "Apples  3 x 1.25" gives
    // "Apples", "3" and "1.25".
    static const RegexPattern pattern(
        utf8(R"re(^(.+?)\s{2,}(\d+(?:\.\d+)?)\s*[xX@]\s*[\$£€]?\s*(\d+(?:,\d{3})*(?:\.\d{2})?))re"),
        Case::Sensitive);
    return pattern;
}

const RegexPattern &skuColumnsItemRegex()
{
    // Each of the five columns must be two or more blanks apart, so a single blank inside a
    // description keeps it in one column.
    static const RegexPattern pattern(
        utf8(
            R"re(^([A-Z0-9][A-Z0-9\-\.\/]{1,18})\s{2,}(.+?)\s{2,}(\d+(?:\.\d+)?)\s{2,}[\$£€]?(\d+(?:,\d{3})*(?:\.\d{2})?)\s{2,}[\$£€]?(\d+(?:,\d{3})*(?:\.\d{2})?))re"),
        Case::Sensitive);
    return pattern;
}

const RegexPattern &currencyAmountItemRegex()
{
    // The lazy description stops at the first run of two blanks followed by a currency sign, and
    // the amount must end the line.
    static const RegexPattern pattern(
        utf8(R"re(^(.{8,80}?)\s{2,}[\$£€]\s*(\d+(?:,\d{3})*(?:\.\d{2}))\s*$)re"), Case::Sensitive);
    return pattern;
}

const RegexPattern &plainAmountItemRegex()
{
    // The description needs at least eight characters before the gap of two blanks.
    static const RegexPattern pattern(
        utf8(R"re(^(.{8,80}?)\s{2,}(\d{1,6}(?:,\d{3})*\.\d{2})(?!\d)\s*[A-Za-z]?$)re"), Case::Sensitive, 2);
    return pattern;
}

const RegexPattern &skuFirstItemRegex()
{
    // Single blanks suffice here; a trailing flag letter and a trailing minus may follow the
    // amount.
    static const RegexPattern pattern(
        utf8(
            R"re(^(\d{4,10})\s+([A-Za-z][\w /&'.*%-]{2,40}?)\s+\$?(\d{1,6}(?:,\d{3})*\.\d{2})(?!\d)\s*[A-Za-z]?-?$)re"),
        Case::Sensitive, 2);
    return pattern;
}

const RegexPattern &qtyFirstItemRegex()
{
    static const RegexPattern pattern(
        utf8(R"re(^(\d{1,3})\s+(.{3,60}?)\s{2,}\$?(\d{1,6}(?:,\d{3})*\.\d{2})(?!\d)\s*[A-Za-z]?$)re"),
        Case::Sensitive, 2);
    return pattern;
}

const RegexPattern &skuLabelRegex()
{
    static const RegexPattern pattern(
        utf8(
            R"re((?i)(?:sku|item\s*#?|part\s*#?|ref\s*#?|code)\s*[:\-]?\s*([A-Z0-9][A-Z0-9\-\.\/]{1,18}))re"),
        Case::Sensitive);
    return pattern;
}

const RegexPattern &digitRunRegex()
{
    static const RegexPattern pattern(utf8(R"re(^\d{5,13}$)re"), Case::Sensitive);
    return pattern;
}

const RegexPattern &qtyAtUnitPriceRegex()
{
    // The cents are optional: "3@5" gives quantity "3" and price "5".
    static const RegexPattern pattern(utf8(R"re(^(\d{1,3})\s*[@©]\s*\$?(\d{1,5}(?:[.,]\d{2})?))re"),
                                      Case::Insensitive);
    return pattern;
}

const RegexPattern &promotionLineRegex()
{
    // Only the start of the line is tested, so "buy 2", "3 for" and "2for" open a match.
    static const RegexPattern pattern(utf8(R"re((?i)^(regular price|buy\s*\d|\d\s*for|2for))re"),
                                      Case::Insensitive);
    return pattern;
}

const RegexPattern &codeDescriptionRegex()
{
    static const RegexPattern pattern(utf8(R"re(^([0-9][0-9A-Za-z/]{3,12})\s+(.{3,44})$)re"),
                                      Case::Sensitive);
    return pattern;
}

const RegexPattern &trailingAmountRegex()
{
    static const RegexPattern pattern(utf8(R"re([\$£€]?\s*\d{1,6}(?:,\d{3})*\.\d{2}\s*[A-Za-z]?\s*$)re"),
                                      Case::Insensitive, 2);
    return pattern;
}

const QSet<QString> &idStopWords()
{
    // All entries are lower case, and QSet lookup is exact, so a word in capitals matches only
    // after it is lowered.
    static const QSet<QString> words{
        u"code"_s, u"number"_s, u"total"_s,   u"amount"_s, u"date"_s,  u"card"_s, u"cash"_s,   u"copy"_s,
        u"sale"_s, u"issuer"_s, u"history"_s, u"method"_s, u"items"_s, u"item"_s, u"points"_s, u"type"_s};
    return words;
}

const QStringList &closingPhrases()
{
    static const QStringList phrases{u"please"_s,    u"thank you"_s,     u"thanks"_s,
                                     u"keep this"_s, u"your records"_s,  u"feedback"_s,
                                     u"visit us"_s,  u"visit again"_s,   u"come back"_s,
                                     u"valid for"_s, u"return policy"_s, u"satisfaction guarantee"_s};
    return phrases;
}

} // namespace kestova::ReceiptFieldMapper
