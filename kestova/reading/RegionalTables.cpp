/*
 * Region tables for reading receipts: tax profiles keyed by two-letter region code, currency
 * codes, symbols and marks, and the total, subtotal and tax term weights that merge built-in terms
 * with a region's lexicon. Each table is a function-local static, built once on its first call
 * (C++ makes that happen once even across threads) and handed out by const reference. regionLabel
 * reads taxProfiles for its suffix, and homeCurrency uses its own small map only when currencyCode
 * knows no currency for the region.
 */
#include "kestova/reading/RegionalTables.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// Fills one profile from literals; `reduced` is moved in, and the UTF-8 label lets the Japanese,
// Korean and Chinese labels be written directly.
CountryTaxProfile profile(const char *label, bool inclusive, double standard, QList<double> reduced,
                          const char *pattern)
{
    CountryTaxProfile p;
    p.label = QString::fromUtf8(label);
    p.isTaxInclusive = inclusive;
    p.standardRatePercent = standard;
    p.reducedRatePercents = std::move(reduced);
    // A null pattern leaves taxIdPattern at the profile's default; US, SG, NZ, CN, ZA and ID are
    // given no pattern.
    if (pattern)
        p.taxIdPattern = QString::fromUtf8(pattern);
    return p;
}

// `field` is a pointer to member choosing which of the lexicon's term lists to add, so the three
// term functions below share this one body.
TermWeights withRegion(const TermWeights &builtIn, const QString &region, TermWeights RegionLexicon::*field)
{
    TermWeights out = builtIn;
    // A region without a lexicon, including an unknown code, gets the built-in weights alone; the
    // built-in set itself is only copied, never changed.
    if (const RegionLexicon *lexicon = regionLexicon(region))
        out += lexicon->*field;
    return out;
}

} // namespace

const QMap<QString, CountryTaxProfile> &taxProfiles()
{
    // US and CA are the only profiles marked not tax-inclusive. Rates are percents, so CH's 8.1
    // means 8.1%.
    static const QMap<QString, CountryTaxProfile> table{
        {u"US"_s, profile("Sales Tax", false, 0, {}, nullptr)},
        {u"DE"_s, profile("MwSt.", true, 19, {7}, R"re(\bDE\s?[0-9]{9}\b)re")},
        {u"FR"_s, profile("TVA", true, 20, {10, 5.5, 2.1}, R"re(\bFR\s?[A-Z0-9]{2}\s?[0-9]{9}\b)re")},
        {u"GB"_s, profile("VAT", true, 20, {5}, R"re(\bGB\s?[0-9]{3}\s?[0-9]{4}\s?[0-9]{2}\b)re")},
        {u"AU"_s, profile("GST", true, 10, {},
                          R"re(\bABN\s?[:\-]?\s?([0-9]{2}\s?[0-9]{3}\s?[0-9]{3}\s?[0-9]{3})\b)re")},
        {u"ES"_s,
         profile("IVA", true, 21, {10, 4}, R"re(\b[A-HJNP-SUW][0-9]{7}[0-9A-J]\b|\b[XYZ][0-9]{7}[A-Z]\b)re")},
        {u"CA"_s, profile("GST/HST/PST", false, 5, {}, R"re(\b[0-9]{9}\s?RT\s?[0-9]{4}\b)re")},
        {u"JP"_s, profile("消費税", true, 10, {8}, R"re(\bT[0-9]{13}\b)re")},
        {u"IT"_s, profile("IVA", true, 22, {10, 5, 4}, R"re(\bIT[0-9]{11}\b)re")},
        {u"NL"_s, profile("BTW", true, 21, {9}, R"re(\bNL[0-9]{9}B[0-9]{2}\b)re")},
        {u"CH"_s,
         profile("MWST/TVA/IVA", true, 8.1, {3.8, 2.6}, R"re(\bCHE-?[0-9]{3}\.?[0-9]{3}\.?[0-9]{3}\b)re")},
        {u"IE"_s, profile("VAT", true, 23, {13.5, 9}, R"re(\bIE[0-9]{7}[A-Z]{1,2}\b)re")},
        {u"BE"_s, profile("BTW/TVA", true, 21, {12, 6}, R"re(\bBE0[0-9]{9}\b)re")},
        {u"SE"_s, profile("Moms", true, 25, {12, 6}, R"re(\bSE[0-9]{12}\b)re")},
        {u"PL"_s, profile("VAT/PTU", true, 23, {8, 5},
                          R"re(\bNIP\s?[:\-]?\s?[0-9]{3}-?[0-9]{3}-?[0-9]{2}-?[0-9]{2}\b)re")},
        {u"KR"_s, profile("부가세", true, 10, {}, R"re(\b[0-9]{3}-[0-9]{2}-[0-9]{5}\b)re")},
        {u"SG"_s, profile("GST", true, 9, {}, nullptr)},
        {u"NZ"_s, profile("GST", true, 15, {}, nullptr)},
        {u"IN"_s,
         profile("GST", true, 18, {5, 12, 28}, R"re(\b[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]\b)re")},
        {u"CN"_s, profile("税额", true, 13, {9, 6}, nullptr)},
        {u"AE"_s, profile("VAT", true, 5, {}, R"re(\bTRN\s?[:\-]?\s?[0-9]{15}\b)re")},
        {u"SA"_s, profile("VAT", true, 15, {}, R"re(\bTRN\s?[:\-]?\s?[0-9]{15}\b)re")},
        {u"MX"_s, profile("IVA", true, 16, {}, R"re(\b[A-ZÑ&]{3,4}[0-9]{6}[A-Z0-9]{3}\b)re")},
        {u"TR"_s, profile("KDV", true, 20, {10, 1}, R"re(\bVergi\s?No\s?[:\-]?\s?[0-9]{10}\b)re")},
        {u"ZA"_s, profile("VAT", true, 15, {}, nullptr)},
        {u"ID"_s, profile("PPN", true, 11, {}, nullptr)},
    };
    return table;
}

TermWeights totalTerms(const QString &region)
{
    return withRegion(defaultTotalTerms(), region, &RegionLexicon::total);
}

TermWeights subtotalTerms(const QString &region)
{
    return withRegion(defaultSubtotalTerms(), region, &RegionLexicon::subtotal);
}

TermWeights taxTerms(const QString &region)
{
    return withRegion(defaultTaxTerms(), region, &RegionLexicon::tax);
}

QString regionLabel(const QString &region)
{
    // AnyTerritory means QLocale did not recognise the code, and the code itself is shown instead
    // of a territory name such as "Germany" for "DE".
    const QLocale::Territory territory = QLocale::codeToTerritory(region);
    QString name = territory == QLocale::AnyTerritory ? region : QLocale::territoryToString(territory);
    // Keeps the label from being empty unless the code itself is.
    if (name.isEmpty())
        name = region;
    // Only regions in taxProfiles get the tax label in parentheses: "DE" gives "Germany (MwSt.)",
    // while a region absent from that table keeps the bare name.
    const auto it = taxProfiles().constFind(region);
    if (it != taxProfiles().constEnd())
        name += u" ("_s + it->label + u')';
    return name;
}

std::optional<QString> currencyCode(const QString &region)
{
    // US, MY and HK are not in this table; homeCurrency supplies those three.
    static const QHash<QString, QString> table{
        {u"DE"_s, u"EUR"_s}, {u"FR"_s, u"EUR"_s}, {u"ES"_s, u"EUR"_s}, {u"IT"_s, u"EUR"_s},
        {u"NL"_s, u"EUR"_s}, {u"IE"_s, u"EUR"_s}, {u"BE"_s, u"EUR"_s}, {u"GB"_s, u"GBP"_s},
        {u"AU"_s, u"AUD"_s}, {u"CA"_s, u"CAD"_s}, {u"JP"_s, u"JPY"_s}, {u"CH"_s, u"CHF"_s},
        {u"SE"_s, u"SEK"_s}, {u"PL"_s, u"PLN"_s}, {u"KR"_s, u"KRW"_s}, {u"SG"_s, u"SGD"_s},
        {u"NZ"_s, u"NZD"_s}, {u"CN"_s, u"CNY"_s}, {u"AE"_s, u"AED"_s}, {u"SA"_s, u"SAR"_s},
        {u"MX"_s, u"MXN"_s}, {u"TR"_s, u"TRY"_s}, {u"ZA"_s, u"ZAR"_s}, {u"ID"_s, u"IDR"_s},
        {u"IN"_s, u"INR"_s},
    };
    const auto it = table.constFind(region);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace kestova::ReceiptFieldMapper

namespace kestova {

const QList<CurrencySymbol> &currencySymbolTable()
{
    // Each entry pairs a printed symbol with a currency code; "CHF" is its own symbol, and "¥"
    // maps to JPY here although currencyMarks also lists it under CNY.
    static const QList<CurrencySymbol> table{
        {u"€"_s, u"EUR"_s},  {u"£"_s, u"GBP"_s},  {u"¥"_s, u"JPY"_s},
        {u"₩"_s, u"KRW"_s},  {u"₹"_s, u"INR"_s},  {u"₺"_s, u"TRY"_s},
        {u"zł"_s, u"PLN"_s}, {u"R$"_s, u"BRL"_s}, {u"CHF"_s, u"CHF"_s},
    };
    return table;
}

const QList<CurrencyMarks> &currencyMarks()
{
    // Each entry is a code followed by two lists of marks. A mark in the second list can belong to
    // several codes, such as "$" under seven of them, while "¥" sits in JPY's first list and CNY's
    // second.
    static const QList<CurrencyMarks> table{
        {u"EUR"_s, {u"€"_s, u"EUR"_s, u"EURO"_s, u"Euro"_s}, {}},
        {u"GBP"_s, {u"£"_s, u"GBP"_s}, {}},
        {u"JPY"_s, {u"¥"_s, u"\uffe5"_s, u"円"_s, u"JPY"_s}, {}},
        {u"KRW"_s, {u"₩"_s, u"원"_s, u"KRW"_s}, {}},
        {u"INR"_s, {u"₹"_s, u"INR"_s}, {u"Rs"_s, u"Rs."_s}},
        {u"TRY"_s, {u"₺"_s, u"TRY"_s}, {u"TL"_s}},
        {u"PLN"_s, {u"zł"_s, u"PLN"_s}, {u"zl"_s}},
        {u"BRL"_s, {u"R$"_s, u"BRL"_s}, {}},
        {u"CHF"_s, {u"CHF"_s}, {u"Fr."_s, u"SFr."_s}},
        {u"USD"_s, {u"US$"_s, u"USD"_s}, {u"$"_s}},
        {u"CAD"_s, {u"C$"_s, u"CAD"_s}, {u"$"_s}},
        {u"AUD"_s, {u"A$"_s, u"AUD"_s}, {u"$"_s}},
        {u"NZD"_s, {u"NZ$"_s, u"NZD"_s}, {u"$"_s}},
        {u"SGD"_s, {u"S$"_s, u"SGD"_s}, {u"$"_s}},
        {u"HKD"_s, {u"HK$"_s, u"HKD"_s}, {u"$"_s}},
        {u"MXN"_s, {u"MX$"_s, u"MXN"_s}, {u"$"_s}},
        {u"CNY"_s, {u"CNY"_s, u"RMB"_s}, {u"¥"_s, u"元"_s}},
        {u"SEK"_s, {u"SEK"_s}, {u"kr"_s, u"kr."_s, u"Kr"_s}},
        {u"MYR"_s, {u"MYR"_s}, {u"RM"_s}},
        {u"IDR"_s, {u"IDR"_s}, {u"Rp"_s, u"Rp."_s}},
        {u"AED"_s, {u"AED"_s}, {}},
        {u"SAR"_s, {u"SAR"_s}, {}},
        {u"ZAR"_s, {u"ZAR"_s}, {u"R"_s}},
    };
    return table;
}

std::optional<QString> homeCurrency(const QString &region)
{
    static const QHash<QString, QString> others{
        {u"US"_s, u"USD"_s}, {u"MY"_s, u"MYR"_s}, {u"HK"_s, u"HKD"_s}};
    // The larger table is tried first, so the three extra codes are reached only for regions that
    // currencyCode does not know.
    if (const std::optional<QString> code = ReceiptFieldMapper::currencyCode(region))
        return code;
    const auto it = others.constFind(region);
    return it == others.cend() ? std::nullopt : std::optional<QString>(*it);
}

const QStringList &localCurrencyMarks()
{
    // A flat list of marks with no codes attached. It holds "$", which currencyMarks ties to seven
    // codes, so a mark found here names no currency on its own.
    static const QStringList marks{u"$"_s,   u"US$"_s, u"S$"_s,     u"A$"_s,     u"C$"_s,    u"NZ$"_s,
                                   u"HK$"_s, u"MX$"_s, u"RM"_s,     u"Rp"_s,     u"Rp."_s,   u"Rs"_s,
                                   u"Rs."_s, u"kr"_s,  u"kr."_s,    u"Fr."_s,    u"CHF"_s,   u"MYR"_s,
                                   u"HKD"_s, u"USD"_s, u"\uffe5"_s, u"\u5186"_s, u"\uc6d0"_s};
    return marks;
}

} // namespace kestova
