/*
 * Checks the fixed regional data against exact sizes, orders and entries, so editing any table
 * means updating the counts here. The data covers tax profiles keyed by region code, with tax-id
 * regexes compiled through RegexPattern. It also covers per-region term lists appended to the
 * defaults, region display labels, currency codes and symbols, the field spec registry and the
 * receipt regex library. Lookups are keyed by the exact region or field text; lowercase codes and
 * near-miss names find nothing.
 */
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/FieldSpecRegistry.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/RegexPattern.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

TEST(TaxProfiles, TableFacts)
{
    const auto &profiles = taxProfiles();
    // The table holds 26 profiles. CA and US are the only ones not tax-inclusive, and they are
    // expected in that order from the container's iteration. Every tax-id pattern present must
    // compile.
    EXPECT_EQ(profiles.size(), 26);
    QStringList notInclusive;
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        if (!it->isTaxInclusive)
            notInclusive.append(it.key());
        if (it->taxIdPattern) {
            EXPECT_TRUE(RegexPattern(*it->taxIdPattern).isValid()) << it.key().toStdString();
        }
    }
    EXPECT_EQ(notInclusive, (QStringList{u"CA"_s, u"US"_s}));

    // US has a Sales Tax label, a standard rate of 0.0 and no tax-id pattern. SA and AE share one
    // pattern. A lowercase key such as de is absent.
    const CountryTaxProfile us = profiles.value(u"US"_s);
    EXPECT_EQ(us.label, u"Sales Tax"_s);
    EXPECT_EQ(us.standardRatePercent, 0.0);
    EXPECT_FALSE(us.taxIdPattern.has_value());
    EXPECT_EQ(profiles.value(u"IN"_s).reducedRatePercents, (QList<double>{5, 12, 28}));
    EXPECT_EQ(profiles.value(u"CH"_s).standardRatePercent, 8.1);
    EXPECT_EQ(profiles.value(u"JP"_s).label, u"消費税"_s);
    EXPECT_EQ(profiles.value(u"SA"_s).taxIdPattern, profiles.value(u"AE"_s).taxIdPattern);
    EXPECT_FALSE(profiles.contains(u"de"_s));
}

TEST(TaxProfiles, TaxIdPatternsFindIdentifiers)
{
    struct Case {
        const char *region;
        QString text;
        bool found;
    };
    const Case cases[] = {
        {"DE", u"USt-IdNr. DE 123456789"_s, true},
        {"GB", u"VAT No GB123 4567 89"_s, true},
        {"AU", u"ABN: 12 345 678 901"_s, true},
        {"CH", u"CHE-123.456.789 MWST"_s, true},
        {"MX", u"RFC ÑAB010203XY9"_s, true},
        {"TR", u"Vergi No: 1234567890"_s, true},
        {"DE", u"DE12345"_s, false},
        {"IN", u"GSTIN 29ABCDE1234F1Z5"_s, true},
    };
    for (const Case &c : cases) {
        const QString pattern = *taxProfiles().value(QString::fromUtf8(c.region)).taxIdPattern;
        EXPECT_EQ(RegexPattern(pattern).matches(c.text), c.found) << c.region;
    }
    // Capture group 1 of the AU pattern keeps the digits with their inner spaces and leaves out
    // the ABN label.
    const auto au =
        RegexPattern(*taxProfiles().value(u"AU"_s).taxIdPattern).firstMatch(u"ABN 12 345 678 901"_s);
    ASSERT_TRUE(au.has_value());
    EXPECT_EQ(au->captured(1), u"12 345 678 901"_s);
}

// Region terms are appended after the defaults. CH has 16 default plus 5 regional total terms,
// making 21, with its last two at indexes 19 and 20. PL's first added total term sits at index 16,
// and DE's four tax terms start at index 12. US, ES, IN and lowercase de get only the default
// total terms. IN's tax list grows from 12 to 15.
TEST(RegionLexicons, TermListsAppendRegionTerms)
{
    EXPECT_EQ(defaultTotalTerms().size(), 16);
    EXPECT_EQ(defaultSubtotalTerms().size(), 4);
    EXPECT_EQ(defaultTaxTerms().size(), 12);
    EXPECT_EQ(lexiconRegions().size(), 15);

    EXPECT_EQ(totalTerms(u"US"_s), defaultTotalTerms());
    EXPECT_EQ(totalTerms(u"de"_s), defaultTotalTerms());
    EXPECT_EQ(totalTerms(u"ES"_s), defaultTotalTerms());
    EXPECT_EQ(totalTerms(u"IN"_s), defaultTotalTerms());
    EXPECT_EQ(subtotalTerms(u"MX"_s), defaultSubtotalTerms());
    EXPECT_EQ(taxTerms(u"MX"_s).last(), (TermWeight{u"iva"_s, 3.0}));
    EXPECT_EQ(taxTerms(u"IN"_s).size(), 15);

    const TermWeights ch = totalTerms(u"CH"_s);
    ASSERT_EQ(ch.size(), 21);
    EXPECT_EQ(ch.first(), defaultTotalTerms().first());
    EXPECT_EQ(ch[19], (TermWeight{u"zu zahlen"_s, 2.5}));
    EXPECT_EQ(ch[20], (TermWeight{u"total à payer"_s, 2.5}));
    EXPECT_EQ(taxTerms(u"DE"_s).mid(12),
              (TermWeights{
                  {u"mehrwertsteuer"_s, 3.0}, {u"umsatzsteuer"_s, 3.0}, {u"mwst"_s, 3.0}, {u"ust"_s, 2.0}}));
    EXPECT_EQ(totalTerms(u"PL"_s).at(16).term, u"do zapłaty"_s);
}

// A region with a profile is labelled with its English name and the tax label in parentheses. A
// known country without a profile gets the name alone. Any other input, including the empty
// string, comes back unchanged.
TEST(RegionLabels, EnglishNameAndTaxLabel)
{
    EXPECT_EQ(regionLabel(u"DE"_s), u"Germany (MwSt.)"_s);
    EXPECT_EQ(regionLabel(u"US"_s), u"United States (Sales Tax)"_s);
    EXPECT_EQ(regionLabel(u"FR"_s), u"France (TVA)"_s);
    // Known country, no profile: the name alone.
    EXPECT_EQ(regionLabel(u"BR"_s), u"Brazil"_s);
    // Unknown to both: the code unchanged.
    EXPECT_EQ(regionLabel(u"QQ"_s), u"QQ"_s);
    EXPECT_EQ(regionLabel(u""_s), u""_s);
    EXPECT_EQ(regionLabel(u"not a code"_s), u"not a code"_s);
}

// US has a profile but yields no currency code here. Lowercase, unknown and empty codes also give
// nullopt. The symbol table holds nine entries in a fixed order: € first, R$ at index 7, and CHF
// last, where the symbol and the code are the same text.
TEST(RegionCurrencies, CodesAndSymbols)
{
    struct Case {
        const char *region;
        std::optional<QString> code;
    };
    const Case cases[] = {{"GB", u"GBP"_s},     {"DE", u"EUR"_s},  {"BE", u"EUR"_s},     {"CA", u"CAD"_s},
                          {"IN", u"INR"_s},     {"JP", u"JPY"_s},  {"US", std::nullopt}, {"de", std::nullopt},
                          {"BR", std::nullopt}, {"", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(currencyCode(QString::fromUtf8(c.region)), c.code) << c.region;

    const QList<CurrencySymbol> &symbols = currencySymbolTable();
    ASSERT_EQ(symbols.size(), 9);
    EXPECT_EQ(symbols.first(), (CurrencySymbol{u"€"_s, u"EUR"_s}));
    EXPECT_EQ(symbols[7], (CurrencySymbol{u"R$"_s, u"BRL"_s}));
    EXPECT_EQ(symbols.last(), (CurrencySymbol{u"CHF"_s, u"CHF"_s}));
}

// The registry holds 15 specs in a fixed order, and every one of them is solver-enabled. spec()
// needs the exact name: a capital letter, a trailing blank, or names like total and tax (which the
// registry calls amount and taxAmount) all find nothing.
TEST(FieldSpecs, RegistryTable)
{
    using namespace kestova::FieldSpecRegistry;
    const QList<FieldSpec> &all = specs();
    ASSERT_EQ(all.size(), 15);
    const QStringList names{u"amount"_s,        u"subtotal"_s,      u"taxAmount"_s, u"tender"_s,
                            u"change"_s,        u"discount"_s,      u"tip"_s,       u"cityTax"_s,
                            u"stateTax"_s,      u"federalTax"_s,    u"date"_s,      u"invoiceNumber"_s,
                            u"receiptNumber"_s, u"paymentMethod"_s, u"merchant"_s};
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].field, names[i]);
        EXPECT_TRUE(all[i].solverEnabled);
    }
    EXPECT_FALSE(spec(u"Merchant"_s).has_value());
    EXPECT_FALSE(spec(u"merchant "_s).has_value());
    EXPECT_FALSE(spec(u"total"_s).has_value());
    EXPECT_FALSE(spec(u"tax"_s).has_value());

    // The merchant spec has no lexicon and 31 vetoes. The amount lexicon is exactly the default
    // total terms, and the taxAmount lexicon is exactly the default tax terms, so changing those
    // defaults changes these specs too.
    const FieldSpec merchant = *spec(u"merchant"_s);
    EXPECT_TRUE(merchant.lexicon.isEmpty());
    EXPECT_EQ(merchant.vetoes.size(), 31);
    EXPECT_EQ(spec(u"amount"_s)->vetoes.size(), 21);
    EXPECT_EQ(spec(u"amount"_s)->lexicon, ReceiptFieldMapper::defaultTotalTerms());
    EXPECT_EQ(spec(u"subtotal"_s)->vetoes.size(), 4);
    EXPECT_EQ(spec(u"taxAmount"_s)->vetoes.size(), 10);
    EXPECT_EQ(spec(u"taxAmount"_s)->lexicon, ReceiptFieldMapper::defaultTaxTerms());
    EXPECT_TRUE(spec(u"paymentMethod"_s)->zonePriors.isEmpty());
    EXPECT_EQ(spec(u"paymentMethod"_s)->lexicon.size(), 17);
    // Zone priors are keyed by the zones' raw texts, such as header and footer.
    EXPECT_EQ(spec(u"receiptNumber"_s)->zonePriors,
              (QMap<QString, double>{{u"header"_s, 0.3}, {u"footer"_s, 0.2}}));
    EXPECT_EQ(spec(u"invoiceNumber"_s)->zonePriors, (QMap<QString, double>{{u"header"_s, 0.3}}));
    EXPECT_EQ(spec(u"date"_s)->valueType, ValueType::date);
    EXPECT_EQ(rawValue(spec(u"invoiceNumber"_s)->valueType), u"id"_s);
    EXPECT_EQ(spec(u"subtotal"_s)->constraints.last(), u"sum(lineTotals)≈subtotal"_s);
}

// Every listed pattern must compile; the failing pattern's text is printed when one does not. The
// stop-word list holds 16 entries and the closing-phrase list 12.
TEST(ReceiptPatterns, EveryPatternCompiles)
{
    const RegexPattern *all[] = {&moneyValueRegex(),
                                 &bareAmountLineRegex(),
                                 &webDomainRegex(),
                                 &welcomeMerchantRegex(),
                                 &leadingDateRegex(),
                                 &dateOnlyLineRegex(),
                                 &mixedCodeRegex(),
                                 &labelHashNumberRegex(),
                                 &phoneShapeRegex(),
                                 &cityStateCodeZipRegex(),
                                 &cityCommaStateZipRegex(),
                                 &streetLineRegex(),
                                 &phoneRegex(),
                                 &emailRegex(),
                                 &websiteRegex(),
                                 &contactCityStateZipRegex(),
                                 &idShapeRegex(),
                                 &paidByRegex(),
                                 &checkPaymentRegex(),
                                 &paidViaRegex(),
                                 &maskedCardRegex(),
                                 &taxWordRegex(),
                                 &germanVATRateRegex(),
                                 &indianGSTRateRegex(),
                                 &qtyTimesPriceItemRegex(),
                                 &skuColumnsItemRegex(),
                                 &currencyAmountItemRegex(),
                                 &plainAmountItemRegex(),
                                 &skuFirstItemRegex(),
                                 &qtyFirstItemRegex(),
                                 &skuLabelRegex(),
                                 &digitRunRegex(),
                                 &qtyAtUnitPriceRegex(),
                                 &promotionLineRegex(),
                                 &codeDescriptionRegex(),
                                 &trailingAmountRegex()};
    for (const RegexPattern *p : all)
        EXPECT_TRUE(p->isValid()) << p->pattern().toStdString();
    EXPECT_EQ(idStopWords().size(), 16);
    EXPECT_EQ(closingPhrases().size(), 12);
}

// Each case pairs a regex with a line and states whether the pattern should match it. Times in a
// date line, a street with no number, and a lowercase id are all expected to fail.
TEST(ReceiptPatterns, SpotChecks)
{
    struct Case {
        const RegexPattern &regex;
        QString text;
        bool matches;
    };
    const Case cases[] = {
        {webDomainRegex(), u"Visit WALMART.COM today"_s, true},
        {welcomeMerchantRegex(), u"WELCOME TO >> The Corner Shop"_s, true},
        {dateOnlyLineRegex(), u"March 5, 2024"_s, true},
        {dateOnlyLineRegex(), u"5 Mar 2024"_s, true},
        {dateOnlyLineRegex(), u"5 Mar 2024 10:00"_s, false},
        {mixedCodeRegex(), u"AB12CD"_s, true},
        {mixedCodeRegex(), u"ABCDEF"_s, false},
        {labelHashNumberRegex(), u"Store # 0042"_s, true},
        {phoneShapeRegex(), u"(555) 123-4567"_s, true},
        {cityStateCodeZipRegex(), u"Springfield, IL 62701"_s, true},
        {cityCommaStateZipRegex(), u"Springfield, Illinois 62701-1234"_s, true},
        {streetLineRegex(), u"123 Main Street"_s, true},
        {streetLineRegex(), u"Main Street"_s, false},
        {maskedCardRegex(), u"VISA ••••1234"_s, true},
        {promotionLineRegex(), u"BUY 2 get one"_s, true},
        {idShapeRegex(), u"inv-1"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.regex.matches(c.text), c.matches) << c.text.toStdString();
    // The result of firstMatch is dereferenced without a check, so this line depends on the
    // pattern matching. Its group 1 leaves out the >> marker and the leading The.
    EXPECT_EQ(welcomeMerchantRegex().firstMatch(u"WELCOME TO >> The Corner Shop"_s)->captured(1),
              u"Corner Shop"_s);
}
