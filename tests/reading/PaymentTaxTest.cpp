/*
 * Checks the reading of payment methods, card brands and last digits, tax parts and labels,
 * per-rate VAT and GST lines, the reconciling of total, subtotal and tax, and merchant tax
 * identifiers. Each test feeds fixed receipt lines to one free function and compares its result,
 * so the cases spell out that function's rules case by case. No test shares state with another,
 * and no call order is needed.
 */
#include "kestova/reading/PaymentMethod.h"
#include "kestova/reading/TaxParts.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

TEST(MapPaymentMethod, Examples)
{
    struct Case {
        QStringList lines;
        std::optional<QString> method;
        double score;
        double confidence;
    };
    // For the "Paid by", "paid by check", "Payment method" and Apple Pay lines, the expected
    // confidence is the score over three (2.5/3 and 3.0/3). The bare keyword lines expect 0.8
    // whatever their score. "Paid by Visa" followed by "credit card" keeps Visa and 2.5 but drops
    // to 0.5/3.
    const QList<Case> cases = {
        {{u"VISA CREDIT CARD"_s}, u"Credit Card"_s, 2.0, 0.8},
        {{u"Paid by: VISA ending in 1234"_s}, u"Visa"_s, 2.5, 0.8333333333},
        {{u"Paid by Visa"_s, u"credit card"_s}, u"Visa"_s, 2.5, 0.5 / 3},
        {{u"paid by check"_s}, u"Check"_s, 2.5, 2.5 / 3},
        {{u"Paid with Apple Pay"_s}, u"Apple Pay"_s, 3.0, 1.0},
        {{u"CHANGE DUE 0.00"_s}, u"Cash"_s, 1.5, 0.8},
        {{u"Check #1042"_s}, u"Check"_s, 1.4, 0.8},
        {{u"Payment method: Debit"_s}, u"Debit Card"_s, 2.5, 0.8333333333},
        {{u"Thank you"_s}, std::nullopt, 0, 0},
    };
    for (const Case &c : cases) {
        const TextResult r = mapPaymentMethod(c.lines);
        EXPECT_EQ(r.value, c.method) << c.lines.join(u'|').toStdString();
        EXPECT_NEAR(r.score, c.score, 1e-9) << c.lines.join(u'|').toStdString();
        EXPECT_NEAR(r.confidence, c.confidence, 1e-6) << c.lines.join(u'|').toStdString();
        // None of these results carries the index of a line.
        EXPECT_FALSE(r.lineIndex.has_value());
    }
}

TEST(NormalizePaymentMethod, Prefixes)
{
    // Matching is by prefix: "cashier" reads as Cash and "creditor" as Credit Card. Leading blanks
    // are skipped before matching.
    EXPECT_EQ(normalizePaymentMethod(u"cashier"_s), u"Cash"_s);
    EXPECT_EQ(normalizePaymentMethod(u"creditor"_s), u"Credit Card"_s);
    EXPECT_EQ(normalizePaymentMethod(u"  Master Card"_s), u"Mastercard"_s);
    EXPECT_EQ(normalizePaymentMethod(u"American Express"_s), u"Amex"_s);
    // Apple Pay has no normalized form here, although mapPaymentMethod reports it.
    EXPECT_EQ(normalizePaymentMethod(u"Apple Pay"_s), std::nullopt);
    // Only the first 25 characters are read.
    EXPECT_EQ(normalizePaymentMethod(QString(30, u' ') + u"visa"_s), std::nullopt);
}

// A brand alone or digits alone give no card, and "ending" needs "in". The digits may stand four
// lines below the brand, as with AMEX and "**** 5555". The first brand on a line wins over a later
// one.
TEST(MapCard, Examples)
{
    using C = std::optional<CardInfo>;
    EXPECT_EQ(mapCard({u"Paid by: VISA ending in 1234"_s}), (C{{u"Visa"_s, u"1234"_s}}));
    EXPECT_EQ(mapCard({u"VISA ending 1234"_s}), C{});
    EXPECT_EQ(mapCard({u"AMEX"_s, u"a"_s, u"b"_s, u"c"_s, u"**** 5555"_s}), (C{{u"Amex"_s, u"5555"_s}}));
    EXPECT_EQ(mapCard({u"Card ending in 9876"_s}), C{});
    EXPECT_EQ(mapCard({u"MASTERCARD"_s}), C{});
    EXPECT_EQ(mapCard({u"VISA / MASTERCARD ACCEPTED"_s, u"xxxx-1234"_s}), (C{{u"Visa"_s, u"1234"_s}}));
    EXPECT_EQ(mapCard({u"Discover"_s, u"1234 (last 4)"_s}), (C{{u"Discover"_s, u"1234"_s}}));
}

TEST(TaxParts, Examples)
{
    const TaxParts stateSales = taxParts({u"State Sales Tax 2.00"_s}, std::nullopt);
    EXPECT_EQ(stateSales.state, 2.00);
    EXPECT_EQ(stateSales.label, u"State Sales Tax"_s);
    EXPECT_EQ(stateSales.tax, 2.00);

    // Repeated lines of one kind add up: 2.00 + 1.00 gives state 3.00, and tax follows that sum
    // rather than the 9.0 passed in.
    const TaxParts twice = taxParts({u"State Tax 2.00"_s, u"Milk 3.00"_s, u"State Tax 1.00"_s}, 9.0);
    EXPECT_EQ(twice.state, 3.00);
    EXPECT_EQ(twice.tax, 3.00);

    // The amount may stand on the line after its label.
    EXPECT_EQ(taxParts({u"City Tax"_s, u"0.75"_s}, std::nullopt).city, 0.75);

    // A printed zero part leaves the passed 1.25 as the tax.
    const TaxParts zero = taxParts({u"City Tax 0.00"_s}, 1.25);
    EXPECT_EQ(zero.city, 0.0);
    EXPECT_EQ(zero.tax, 1.25);

    // A line saying the state tax is included yields no parts at all.
    const TaxParts incl = taxParts({u"Sales tax 1.00 (state tax incl.)"_s}, std::nullopt);
    EXPECT_EQ(incl, TaxParts{});

    // The first tax line names the label; the GST line after Sales Tax does not replace it.
    const TaxParts first = taxParts({u"Sales Tax 1.50"_s, u"GST 0.50"_s}, 1.5);
    EXPECT_EQ(first.label, u"Sales Tax"_s);
    EXPECT_EQ(first.tax, 1.5);
    EXPECT_EQ(taxParts({u"GST 0.50"_s}, std::nullopt).label, u"GST"_s);
    EXPECT_EQ(taxParts({u"Tax: 0.50"_s}, std::nullopt).label, u"Tax"_s);
    EXPECT_EQ(taxParts({u"Tax 0.50"_s}, std::nullopt).label, u"Tax"_s);
    // Words that only contain "tax", or an ID after it, give no label.
    for (const QString &line : {u"Tax ID 12-3456789"_s, u"Taxable 10.00"_s, u"Pre-tax total 10.00"_s}) {
        EXPECT_EQ(taxParts({line}, std::nullopt).label, std::nullopt) << line.toStdString();
    }
}

TEST(TaxParts, DisplayLabel)
{
    // Labels come back in title case, without a trailing colon and with runs of blanks collapsed.
    EXPECT_EQ(displayTaxLabel(u"gst"_s), u"GST"_s);
    EXPECT_EQ(displayTaxLabel(u"tax:"_s), u"Tax"_s);
    EXPECT_EQ(displayTaxLabel(u"state sales tax"_s), u"State Sales Tax"_s);
    EXPECT_EQ(displayTaxLabel(u"estimated  tax"_s), u"Estimated Tax"_s);
}

TEST(TaxBreakdown, GermanAndIndianLines)
{
    // Lines at one rate merge: the two 19% lines give 3,80 + 1,20 = 5,00, and "19 %" with a blank
    // counts as 19%.
    const QList<TaxLine> german =
        germanVATLines({u"MwSt 19% 3,80"_s, u"MwSt 7% 0,49"_s, u"MwSt 19 % 1,20"_s});
    ASSERT_EQ(german.size(), 2);
    EXPECT_EQ(german[0].label, u"MwSt"_s);
    EXPECT_EQ(german[0].ratePercent, 19.0);
    EXPECT_NEAR(german[0].amount, 5.00, 1e-9);
    EXPECT_EQ(german[1].ratePercent, 7.0);
    EXPECT_NEAR(german[1].amount, 0.49, 1e-9);
    // The rate must follow the label; a rate printed before it is not read.
    EXPECT_TRUE(germanVATLines({u"19% MwSt 1,20"_s}).isEmpty());
    const QList<TaxLine> reduced = germanVATLines({u"Umsatzsteuer 5,5 % 1,10"_s});
    ASSERT_EQ(reduced.size(), 1);
    EXPECT_EQ(reduced[0].ratePercent, 5.5);

    // The Indian parts keep their own labels and are not merged, although their rates are equal.
    const QList<TaxLine> indian = indianGSTLines({u"CGST 9% 45.00"_s, u"SGST 9% 45.00"_s});
    ASSERT_EQ(indian.size(), 2);
    EXPECT_EQ(indian[0], (TaxLine{u"CGST"_s, 9.0, 45.0}));
    EXPECT_EQ(indian[1], (TaxLine{u"SGST"_s, 9.0, 45.0}));
}

TEST(Reconcile, Table)
{
    using O = std::optional<double>;
    struct Case {
        O total, subtotal, tax;
        O outSubtotal, outTax;
        bool adjusted;
    };
    // A tax above the subtotal is swapped back: 0.80/10.00 and 20/70 both come out in the other
    // order. A tax of 1.50 that breaks 10.00 + tax = 10.80 becomes 0.80 and flags the result.
    // 10.80 with one side missing fills the other, but 10.00 with a subtotal of 4.00 leaves the
    // tax empty. A tax of 12.00 over a total of 10.00 is dropped and flagged. Without a total,
    // both values pass through unchanged.
    const QList<Case> cases = {
        {10.80, 10.00, 0.80, 10.00, 0.80, false},
        {10.80, 0.80, 10.00, 10.00, 0.80, false},
        {10.80, 10.00, 1.50, 10.00, 0.80, true},
        {10.80, O{}, 0.80, 10.00, 0.80, false},
        {10.80, 10.00, O{}, 10.00, 0.80, false},
        {10.00, O{}, 12.00, O{}, O{}, true},
        {10.00, 4.00, O{}, 4.00, O{}, false},
        {100, 20, 70, 70, 20, false},
        {0, 0, 0, 0, O{}, true},
        {O{}, 5, 1, 5, 1, false},
    };
    for (const Case &c : cases) {
        const ReconciledTotals r = reconcile(c.total, c.subtotal, c.tax);
        // The total always passes through unchanged.
        EXPECT_EQ(r.total, c.total);
        // ASSERT so that a wrong presence ends the case before the dereference below.
        ASSERT_EQ(r.subtotal.has_value(), c.outSubtotal.has_value());
        if (c.outSubtotal) {
            EXPECT_NEAR(*r.subtotal, *c.outSubtotal, 1e-9);
        }
        ASSERT_EQ(r.tax.has_value(), c.outTax.has_value());
        if (c.outTax) {
            EXPECT_NEAR(*r.tax, *c.outTax, 1e-9);
        }
        EXPECT_EQ(r.adjusted, c.adjusted);
    }
}

TEST(MerchantTaxId, RegionPatterns)
{
    // The ABN loses its blanks, while the German id is kept as printed. The region must match and
    // be upper case, and a lower-case "abn" label is not read.
    EXPECT_EQ(merchantTaxId({u"ABN: 12 345 678 901"_s}, u"AU"_s), u"12345678901"_s);
    EXPECT_EQ(merchantTaxId({u"Shop"_s, u"USt-IdNr. DE 123456789"_s}, u"DE"_s), u"DE 123456789"_s);
    EXPECT_EQ(merchantTaxId({u"USt-IdNr. DE 123456789"_s}, u"US"_s), std::nullopt);
    EXPECT_EQ(merchantTaxId({u"abn 12 345 678 901"_s}, u"AU"_s), std::nullopt);
    EXPECT_EQ(merchantTaxId({u"ABN: 12 345 678 901"_s}, u"au"_s), std::nullopt);
}
