/*
 * Runs quickParse over whole receipt texts and checks the fields it fills: merchant, date, invoice
 * number, amounts, tax, payment, card, currency, line items and per-field confidence. A small
 * helper supplies empty hints and a default region, so the text and the region drive each result.
 * A fuzz test mutates fixed seed receipts with a seeded generator and parses each text for four
 * regions. It then checks that every confidence of the sanitized result lies between zero and one.
 */
#include "kestova/reading/QuickParse.h"
#include "kestova/reading/CategoryHint.h"
#include "kestova/reading/RegionalTables.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

// The region defaults to US, and the hints are always empty.
ParsedReceipt parse(const QString &text, const QString &region = u"US"_s)
{
    return quickParse(text, ParseHints::empty(), region);
}

// Shared by the whole-receipt test and the fuzz seeds.
const QString usReceipt = u"Corner Hardware\n"
                          "123 Main Street\n"
                          "Springfield, IL 62701\n"
                          "Date: 03/15/2024\n"
                          "Invoice No: 10045\n"
                          "Hammer  1 x 12.00\n"
                          "Nails  2 x 4.00\n"
                          "Subtotal 20.00\n"
                          "Sales Tax 1.60\n"
                          "Total 21.60\n"
                          "Paid by: VISA ending in 1234\n"
                          "Thank you\n"_s;

} // namespace

TEST(QuickParse, EmptyText)
{
    // With no text, only the region's defaults remain: DE gives EUR. The merchant falls back to
    // "Unknown Merchant", and the category is whatever categoryHint gives that name with no lines.
    const ParsedReceipt r = parse(QString(), u"DE"_s);
    EXPECT_EQ(r.documentType, u"receipt"_s);
    EXPECT_EQ(r.merchant, u"Unknown Merchant"_s);
    EXPECT_EQ(r.taxRegion, u"DE"_s);
    EXPECT_EQ(r.currencyCode, u"EUR"_s);
    EXPECT_EQ(r.category, categoryHint(u"Unknown Merchant"_s, {}));
    EXPECT_FALSE(r.amount || r.subtotal || r.taxAmount || r.date || r.paymentMethod || r.invoiceNumber);
    EXPECT_TRUE(r.lineItems.isEmpty());
    EXPECT_TRUE(r.taxBreakdown.isEmpty());
    EXPECT_TRUE(r.fieldConfidence.isEmpty());
}

TEST(QuickParse, WholeUSReceipt)
{
    const ParsedReceipt r = parse(usReceipt);
    EXPECT_EQ(r.merchant, u"Corner Hardware"_s);
    EXPECT_EQ(r.date, u"2024-03-15"_s);
    EXPECT_EQ(r.invoiceNumber, u"10045"_s);
    EXPECT_EQ(r.amount, 21.60);
    EXPECT_EQ(r.subtotal, 20.00);
    EXPECT_EQ(r.taxAmount, 1.60);
    EXPECT_EQ(r.taxLabel, u"Sales Tax"_s);
    EXPECT_EQ(r.paymentMethod, u"Visa"_s);
    EXPECT_EQ(r.cardType, u"Visa"_s);
    EXPECT_EQ(r.cardLastFour, u"1234"_s);
    EXPECT_EQ(r.currencyCode, currencyCode(u"US"_s));
    // A US receipt with one tax line yields no rate and no breakdown.
    EXPECT_FALSE(r.tender || r.change || r.discount || r.tip || r.taxRate || r.dueDate);
    ASSERT_EQ(r.lineItems.size(), 2);
    EXPECT_EQ(r.lineItems[0].description, u"Hammer"_s);
    // A line amount is quantity times price: 2 x 4.00 gives 8.0.
    EXPECT_EQ(r.lineItems[1].amount, 8.0);
    EXPECT_TRUE(r.taxBreakdown.isEmpty());
    // The date is read with 0.8 confidence and the labelled invoice number with 1.0. No receipt
    // number is reported.
    EXPECT_DOUBLE_EQ(r.fieldConfidence.value(u"date"_s), 0.8);
    EXPECT_DOUBLE_EQ(r.fieldConfidence.value(u"invoiceNumber"_s), 1.0);
    EXPECT_TRUE(r.fieldConfidence.contains(u"amount"_s));
    EXPECT_TRUE(r.fieldConfidence.contains(u"merchant"_s));
    EXPECT_FALSE(r.fieldConfidence.contains(u"receiptNumber"_s));
}

TEST(QuickParse, TaxInclusiveRegionDerivesNetAndTax)
{
    // In DE the total 11,90 is split at 19%: 11,90 / 1.19 = 10,00 net and 1,90 tax, labelled MwSt.
    const ParsedReceipt de = parse(u"Bäckerei Sonne\nBrot 11,90\nSumme 11,90\n"_s, u"DE"_s);
    ASSERT_TRUE(de.amount.has_value());
    EXPECT_NEAR(*de.amount, 11.90, 1e-9);
    ASSERT_TRUE(de.subtotal && de.taxAmount);
    EXPECT_NEAR(*de.subtotal, 10.00, 1e-9);
    EXPECT_NEAR(*de.taxAmount, 1.90, 1e-9);
    ASSERT_EQ(de.taxBreakdown.size(), 1);
    EXPECT_EQ(de.taxBreakdown[0].label, u"MwSt."_s);
    EXPECT_EQ(de.taxBreakdown[0].ratePercent, 19.0);
    EXPECT_EQ(de.taxLabel, u"MwSt."_s);
    // Both derived figures carry confidence 0.75.
    EXPECT_DOUBLE_EQ(de.fieldConfidence.value(u"subtotal"_s), 0.75);
    EXPECT_DOUBLE_EQ(de.fieldConfidence.value(u"taxAmount"_s), 0.75);

    // Not tax-inclusive: nothing is derived.
    const ParsedReceipt us = parse(u"Corner Store\nTotal 11.90\n"_s);
    // In US a lone total yields neither subtotal nor tax.
    EXPECT_TRUE(us.amount.has_value());
    EXPECT_FALSE(us.subtotal.has_value());
    EXPECT_FALSE(us.taxAmount.has_value());
}

TEST(QuickParse, GermanVATBreakdownAndAdjustedTax)
{
    const ParsedReceipt vat =
        parse(u"Laden\nBrot 10,00\nSumme 12,60\nMwSt 19% 1,90\nMwSt 7% 0,70\n"_s, u"DE"_s);
    ASSERT_EQ(vat.taxBreakdown.size(), 2);
    ASSERT_TRUE(vat.taxAmount.has_value());
    // The two VAT lines add 1,90 + 0,70 = 2,60.
    EXPECT_NEAR(*vat.taxAmount, 2.60, 1e-9);

    // Tax 1.50 against total 10.80 and subtotal 10.00 is replaced by 0.80.
    const ParsedReceipt adjusted =
        parse(u"Corner Store\nWidget 10.00\nSubtotal 10.00\nState Tax 1.50\nTotal 10.80\n"_s);
    ASSERT_TRUE(adjusted.taxAmount.has_value());
    EXPECT_NEAR(*adjusted.taxAmount, 0.80, 1e-9);
    // The state part is dropped along with the replaced tax, and the tax's confidence falls to
    // 0.75.
    EXPECT_FALSE(adjusted.stateTax.has_value());
    EXPECT_DOUBLE_EQ(adjusted.fieldConfidence.value(u"taxAmount"_s), 0.75);
}

TEST(QuickParse, MerchantIdsAndCardEdges)
{
    const ParsedReceipt brandOnly = parse(u"Corner Store\nVISA\nTotal 5.00\n"_s);
    // A brand without last digits gives no card.
    EXPECT_FALSE(brandOnly.cardType.has_value());
    EXPECT_FALSE(brandOnly.cardLastFour.has_value());
    const ParsedReceipt au = parse(u"Fresh Foods\nABN: 12 345 678 901\nTotal 5.00\n"_s, u"AU"_s);
    EXPECT_EQ(au.merchantTaxId, u"12345678901"_s);
    const ParsedReceipt tendered = parse(u"Corner Store\nTotal 5.00\nCash 10.00\nChange 5.00\n"_s);
    // Cash and change lines like these set neither tender nor change.
    EXPECT_FALSE(tendered.tender || tendered.change);
}

TEST(QuickParseFuzz, MutatedReceiptsNeverRunAway)
{
    const QStringList seeds = {
        usReceipt,
        u"Laden\nBrot 10,00\nSumme 12,60\nMwSt 19% 1,90\nMwSt 7% 0,70\nUSt-IdNr. DE 123456789\n"_s,
        u"GROCERY\nBANANAS\n1.29\nMILK 2%\n3.49\nSUBTOTAL 4.78\nTAX\nTOTAL\n0.00\n4.78\n"_s,
        u"INVOICE\nA-77/3\nOrder #: A1B2C3\nCGST 9% 45.00\nSGST 9% 45.00\nTotal 590.00\n"_s,
    };
    // Includes a line separator, a bidi override and a lone surrogate.
    const QString alphabet = u"0123456789.,$€£%#:/- \n\tTotalTaxSUBVISA*x@\u2028\u202Eé"_s + QChar(0xD800);
    // A fixed seed, so every run tests the same mutated texts.
    QRandomGenerator rng(8);
    // Extreme inputs kept unmutated: empty text, blank lines, ten thousand digits, and long
    // repeats of totals, prices and labels.
    QList<QString> inputs = {QString(),
                             u"\n\n\n"_s,
                             QString(10000, u'9'),
                             u"Total 12.50 "_s.repeated(800),
                             u"$1 $1 $1 "_s.repeated(1000),
                             u"Subtotal\nTax\nTotal\n"_s.repeated(300)};
    // 120 mutated texts, cycling through the four seeds, each with 1 to 40 edits.
    for (int round = 0; round < 120; ++round) {
        QString text = seeds[round % seeds.size()];
        const int edits = 1 + int(rng.bounded(40));
        // Stops once deletions empty the text, since every edit needs a position inside it.
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const qsizetype at = rng.bounded(int(text.size()));
            switch (rng.bounded(4)) {
            case 0:
                // Removes 1 to 5 characters; QString::remove clips at the end of the text.
                text.remove(at, 1 + rng.bounded(5));
                break;
            case 1:
                text.insert(at, alphabet.at(rng.bounded(int(alphabet.size()))));
                break;
            case 2:
                // Copies up to 20 characters from a random place, so repeated fragments can make
                // the text grow.
                text.insert(at, text.mid(rng.bounded(int(text.size())), 20));
                break;
            default:
                text[at] = alphabet.at(rng.bounded(int(alphabet.size())));
                break;
            }
        }
        inputs.append(text);
    }
    // How fast the parse stays on hostile text is measured in
    // bench/quick_parse.cpp; here every parse ends with sane confidences.
    for (const QString &text : inputs) {
        for (const QString &region : {u"US"_s, u"DE"_s, u"MY"_s, u"IN"_s}) {
            // The result is sanitized before its confidences are checked for every region.
            const ParsedReceipt r = sanitized(parse(text, region));
            for (double v : r.fieldConfidence) {
                EXPECT_TRUE(v >= 0 && v <= 1) << text.left(80).toStdString();
            }
        }
    }
}
