/*
 * Fixed per-region tables keyed by upper-case two-letter codes, compared exactly, so "de" finds
 * nothing. Tax profiles hold a label, whether prices include tax, the standard and reduced rates,
 * and an optional tax-id pattern. Regional lexicons add weighted total, subtotal and tax terms.
 * The lookups merge these onto the built-in English lists, appending them after the built-in
 * terms. Further tables map regions to currency codes and symbols to codes, and list currency
 * marks. Every table is a function-local static built on first use and returned by reference.
 */
#include "kestova/recognition/RegionalTables.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// The extra weighted terms one region adds to each of the three built-in lists. An empty list adds
// nothing for that kind; for example, "ES" adds no total terms.
struct RegionLexicon {
    TermWeights total;
    TermWeights subtotal;
    TermWeights tax;
};

// A null pattern leaves taxIdPattern at its default; otherwise the UTF-8 text is stored as the
// tax-id pattern.
CountryTaxProfile profile(const char *label, bool inclusive, double standard, QList<double> reduced,
                          const char *pattern)
{
    CountryTaxProfile p;
    p.label = QString::fromUtf8(label);
    p.isTaxInclusive = inclusive;
    p.standardRatePercent = standard;
    p.reducedRatePercents = std::move(reduced);
    if (pattern)
        p.taxIdPattern = QString::fromUtf8(pattern);
    return p;
}

// Shorthand that builds a weighted term from UTF-8 text, so the tables can hold non-Latin terms.
TermWeight tw(const char *term, double weight)
{
    return {QString::fromUtf8(term), weight};
}

const QHash<QString, RegionLexicon> &regionLexicons()
{
    static const QHash<QString, RegionLexicon> table{
        {u"DE"_s,
         {{tw("gesamtbetrag", 3.0), tw("endbetrag", 3.0), tw("zu zahlen", 2.5), tw("gesamt", 1.5)},
          {tw("zwischensumme", 3.0), tw("nettobetrag", 2.5), tw("netto", 1.5)},
          {tw("mehrwertsteuer", 3.0), tw("umsatzsteuer", 3.0), tw("mwst", 3.0), tw("ust", 2.0)}}},
        {u"FR"_s,
         {{tw("montant total", 3.0), tw("total ttc", 3.0), tw("total à payer", 2.5)},
          {tw("sous-total", 3.0), tw("total ht", 2.5)},
          {tw("tva", 3.0)}}},
        {u"JP"_s,
         {{tw("合計", 3.0), tw("総額", 2.5), tw("お会計", 2.5)},
          {tw("小計", 3.0)},
          {tw("消費税", 3.0), tw("内税", 2.0)}}},
        {u"IT"_s,
         {{tw("totale complessivo", 3.0), tw("totale", 1.5)},
          {tw("imponibile", 3.0)},
          {tw("iva", 3.0), tw("imposta", 1.5)}}},
        {u"ES"_s, {{}, {tw("base imponible", 3.0)}, {tw("iva", 3.0)}}},
        {u"NL"_s,
         {{tw("te betalen", 2.5), tw("totaal", 1.5)},
          {tw("subtotaal", 3.0), tw("netto", 1.5)},
          {tw("btw", 3.0)}}},
        {u"CH"_s,
         {{tw("gesamtbetrag", 3.0), tw("total ttc", 3.0), tw("totale complessivo", 3.0), tw("zu zahlen", 2.5),
           tw("total à payer", 2.5)},
          {tw("zwischensumme", 3.0), tw("sous-total", 3.0), tw("imponibile", 3.0)},
          {tw("mwst", 3.0), tw("tva", 3.0), tw("iva", 3.0)}}},
        {u"BE"_s,
         {{tw("totaal", 1.5), tw("total à payer", 2.5)},
          {tw("subtotaal", 3.0), tw("sous-total", 3.0)},
          {tw("btw", 3.0), tw("tva", 3.0)}}},
        {u"SE"_s,
         {{tw("att betala", 2.5), tw("totalt", 1.5), tw("summa", 1.5)},
          {tw("netto", 1.5)},
          {tw("moms", 3.0)}}},
        {u"PL"_s,
         {{tw("do zapłaty", 2.5), tw("razem", 1.5), tw("suma", 1.5)}, {tw("netto", 1.5)}, {tw("ptu", 3.0)}}},
        {u"KR"_s,
         {{tw("합계", 3.0), tw("총액", 2.5)},
          {tw("공급가액", 3.0)},
          {tw("부가세", 3.0), tw("부가가치세", 3.0)}}},
        {u"IN"_s, {{}, {tw("taxable value", 3.0)}, {tw("cgst", 3.0), tw("sgst", 3.0), tw("igst", 3.0)}}},
        {u"CN"_s, {{tw("合计", 3.0)}, {tw("小计", 3.0)}, {tw("税额", 3.0)}}},
        {u"MX"_s, {{}, {}, {tw("iva", 3.0)}}},
        {u"TR"_s, {{tw("toplam", 1.5)}, {tw("ara toplam", 3.0)}, {tw("kdv", 3.0)}}},
    };
    return table;
}

// The pointer to member selects which of the region's three lists to append. Example:
// taxTerms("DE") returns the 12 built-in tax terms followed by the 4 German ones, 16 in all. An
// unknown region returns the built-in list alone.
TermWeights withRegion(const TermWeights &builtIn, const QString &region, TermWeights RegionLexicon::*field)
{
    TermWeights out = builtIn;
    const auto it = regionLexicons().constFind(region);
    if (it != regionLexicons().constEnd())
        out += (*it).*field;
    return out;
}

} // namespace

// An ordered map, so iterating it visits the regions in code order.
const QMap<QString, CountryTaxProfile> &taxProfiles()
{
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

// Weights run from 3.0 for specific phrases down to 1.5 for "total" and 1.0 for "amount".
const TermWeights &defaultTotalTerms()
{
    static const TermWeights terms{
        tw("grand total", 3.0),    tw("total due", 3.0),     tw("amount due", 3.0),
        tw("order total", 3.0),    tw("balance due", 3.0),   tw("balance to pay", 3.0),
        tw("amount charged", 3.0), tw("invoice total", 3.0), tw("sale total", 3.0),
        tw("sales total", 3.0),    tw("final total", 3.0),   tw("charge total", 3.0),
        tw("total purchase", 2.5), tw("amount paid", 2.5),   tw("total", 1.5),
        tw("amount", 1.0)};
    return terms;
}

const TermWeights &defaultSubtotalTerms()
{
    static const TermWeights terms{tw("subtotal", 3.0), tw("sub total", 3.0), tw("sub-total", 3.0),
                                   tw("merchandise", 1.0)};
    return terms;
}

const TermWeights &defaultTaxTerms()
{
    static const TermWeights terms{tw("sales tax", 3.0), tw("estimated tax", 3.0), tw("est tax", 3.0),
                                   tw("total tax", 3.0), tw("gst", 3.0),           tw("hst", 3.0),
                                   tw("pst", 3.0),       tw("vat", 3.0),           tw("consumption tax", 3.0),
                                   tw("state tax", 3.0), tw("city tax", 3.0),      tw("tax", 2.0)};
    return terms;
}

// Returns a fresh merged copy on every call rather than a cached list.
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

QStringList lexiconRegions()
{
    // QHash key order is unspecified, so the keys are sorted to give a stable list.
    QStringList regions = regionLexicons().keys();
    regions.sort();
    return regions;
}

// Builds a display name from the territory name and the profile's tax label. Example: "DE" becomes
// "Germany (MwSt.)", while a code with no profile gets just the territory name.
QString regionLabel(const QString &region)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(region);
    QString name = territory == QLocale::AnyTerritory ? region : QLocale::territoryToString(territory);
    // Falls back to the raw code when the locale yields no name.
    if (name.isEmpty())
        name = region;
    const auto it = taxProfiles().constFind(region);
    if (it != taxProfiles().constEnd())
        name += u" ("_s + it->label + u')';
    return name;
}

// Gives none for any region missing from the table, lower-case codes included.
std::optional<QString> currencyCode(const QString &region)
{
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

// Pairs of symbol and currency code, searched as a list. It includes multi-character symbols such
// as "zł", "R$" and "CHF".
const QList<CurrencySymbol> &currencySymbolTable()
{
    static const QList<CurrencySymbol> table{
        {u"€"_s, u"EUR"_s},  {u"£"_s, u"GBP"_s},  {u"¥"_s, u"JPY"_s},
        {u"₩"_s, u"KRW"_s},  {u"₹"_s, u"INR"_s},  {u"₺"_s, u"TRY"_s},
        {u"zł"_s, u"PLN"_s}, {u"R$"_s, u"BRL"_s}, {u"CHF"_s, u"CHF"_s},
    };
    return table;
}

// A flat list of currency marks with no code attached, unlike the symbol table.
const QStringList &localCurrencyMarks()
{
    static const QStringList marks{u"$"_s,   u"US$"_s, u"S$"_s,     u"A$"_s,     u"C$"_s,    u"NZ$"_s,
                                   u"HK$"_s, u"MX$"_s, u"RM"_s,     u"Rp"_s,     u"Rp."_s,   u"Rs"_s,
                                   u"Rs."_s, u"kr"_s,  u"kr."_s,    u"Fr."_s,    u"CHF"_s,   u"MYR"_s,
                                   u"HKD"_s, u"USD"_s, u"\uffe5"_s, u"\u5186"_s, u"\uc6d0"_s};
    return marks;
}

} // namespace kestova
