#include "kestova/reading/MappedFinancials.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

void expectValue(const FieldResult &r, std::optional<double> value, const char *what)
{
    ASSERT_EQ(r.value.has_value(), value.has_value()) << what;
    if (value) {
        EXPECT_NEAR(*r.value, *value, 1e-9) << what;
    }
}

Scored scored(qint64 line, double value, double score)
{
    return {MoneyCandidate{line, value, u"x"_s, true}, score, std::nullopt};
}

} // namespace

TEST(MapFinancials, WorkedExample)
{
    const MappedFinancials got = mapFinancials(
        {u"Corner Store"_s, u"Widget 10.00"_s, u"Subtotal 10.00"_s, u"Tax 0.80"_s, u"Total 10.80"_s},
        u"US"_s);
    expectValue(got.total, 10.80, "total");
    expectValue(got.subtotal, 10.00, "subtotal");
    expectValue(got.tax, 0.80, "tax");
    // The last three lines form the totals zone, which adds 0.5 to each chosen score.
    EXPECT_NEAR(got.total.score, 3.3, 1e-9);
    EXPECT_NEAR(got.subtotal.score, 3.5, 1e-9);
    EXPECT_NEAR(got.tax.score, 2.5, 1e-9);
    EXPECT_EQ(got.total.sourceLabel, u"total"_s);
    EXPECT_EQ(got.subtotal.sourceLabel, u"subtotal"_s);
    EXPECT_EQ(got.tax.sourceLabel, u"tax"_s);
    EXPECT_EQ(got.total.lineIndex, 4);
    EXPECT_EQ(got.subtotal.lineIndex, 2);
    EXPECT_EQ(got.tax.lineIndex, 3);
    EXPECT_DOUBLE_EQ(got.total.confidence, 1.0);
    EXPECT_DOUBLE_EQ(got.subtotal.confidence, 1.0);
    EXPECT_DOUBLE_EQ(got.tax.confidence, 1.0);
}

TEST(MapFinancials, NothingToRead)
{
    EXPECT_EQ(mapFinancials({}, u"US"_s), MappedFinancials{});
    EXPECT_EQ(mapFinancials({u"Just words"_s, u"no amounts"_s}, u"US"_s), MappedFinancials{});
    // Every amount on a total-veto line and no subtotal or tax label: nothing
    // scores above 0. The lines are still the bill's figures.
    const MappedFinancials settled = mapFinancials({u"Tender 20.00"_s, u"Change 5.00"_s}, u"US"_s);
    EXPECT_EQ(settled.total, FieldResult{});
    EXPECT_EQ(settled.subtotal, FieldResult{});
    EXPECT_EQ(settled.tax, FieldResult{});
    EXPECT_EQ(settled.figures, (QList<SumsFigure>{{SumsFigure::Kind::tender, 0, 20.00, false},
                                                  {SumsFigure::Kind::change, 1, 5.00, false}}));
}

TEST(MapFinancials, VetoesKeepFieldsApart)
{
    // "subtotal" never yields the total; "total due" never the subtotal.
    const MappedFinancials got =
        mapFinancials({u"Subtotal 9.00"_s, u"Total due 9.72"_s, u"Tax 0.72"_s}, u"US"_s);
    expectValue(got.total, 9.72, "total");
    expectValue(got.subtotal, 9.00, "subtotal");
    expectValue(got.tax, 0.72, "tax");
    EXPECT_EQ(got.total.sourceLabel, u"total due"_s);
}

TEST(MapFinancials, LabelAboveBareAmount)
{
    const MappedFinancials got = mapFinancials({u"Shop"_s, u"TOTAL"_s, u"  $12.50"_s}, u"US"_s);
    expectValue(got.total, 12.5, "total");
    // "Shop" borrows the amount too, so 12.50 stands on three lines. The label
    // line wins: 1.5 x 0.6 plus the largest-amount, repeat and late-line bonuses.
    EXPECT_EQ(got.total.lineIndex, 1);
    EXPECT_NEAR(got.total.score, 0.9 + 1.0 + 1.5 + 0.3, 1e-9);
    // The other candidates hold the same amount (the same choice): the margin is against "none".
    EXPECT_DOUBLE_EQ(got.total.confidence, 1.0);
    EXPECT_FALSE(got.subtotal.value.has_value());
}

TEST(MapFinancials, TaxNotBelowTotalIsImpossible)
{
    // 12.00 scores as well as 0.80 for the tax, but can't be the tax of a
    // 10.00 total; a tax's line is never the total, so the total's margin is
    // over no total at all.
    const MappedFinancials got = mapFinancials({u"Total 10.00"_s, u"Tax 12.00"_s, u"Tax 0.80"_s}, u"US"_s);
    expectValue(got.total, 10.0, "total");
    expectValue(got.tax, 0.80, "tax");
    EXPECT_NEAR(got.tax.confidence, 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(got.total.confidence, 2.0 / 3.0, 1e-9);
}

TEST(MapFinancials, RegionLexiconFindsLocalLabels)
{
    const QStringList lines{u"Bäckerei Müller"_s, u"Brot 3,50"_s, u"Zwischensumme 3,50"_s, u"MwSt 19% 0,56"_s,
                            u"Gesamtbetrag 4,06"_s};
    const MappedFinancials de = mapFinancials(lines, u"DE"_s);
    expectValue(de.total, 4.06, "total");
    expectValue(de.subtotal, 3.50, "subtotal");
    expectValue(de.tax, 0.56, "tax");
    EXPECT_EQ(de.total.sourceLabel, u"gesamtbetrag"_s);
    EXPECT_EQ(de.tax.sourceLabel, u"mwst"_s);
    // Read with another region's lexicon, the receipt vocabulary still knows
    // the German words (no lexicon term labels them).
    const MappedFinancials us = mapFinancials(lines, u"US"_s);
    expectValue(us.total, 4.06, "total without the lexicon");
    expectValue(us.subtotal, 3.50, "subtotal without the lexicon");
    expectValue(us.tax, 0.56, "tax without the lexicon");
    EXPECT_FALSE(us.tax.sourceLabel.has_value());
}

TEST(MapFinancials, ConfidenceFollowsTheMargin)
{
    // Two equally labelled totals of the same amount on different lines are
    // one choice: the margin is against "no total".
    const MappedFinancials same = mapFinancials({u"Total 4.00"_s, u"Total 4.00"_s}, u"US"_s);
    expectValue(same.total, 4.0, "total");
    EXPECT_DOUBLE_EQ(same.total.confidence, 1.0);
    const MappedFinancials close = mapFinancials({u"Total 3.00"_s, u"Total 4.00"_s, u"x"_s}, u"US"_s);
    expectValue(close.total, 4.0, "close");
    EXPECT_NEAR(close.total.confidence, 1.3 / 3.0, 1e-9);
    // Two different totals with equal scores: the first wins with margin 0, confidence 0.3.
    const MappedFinancials tie =
        mapFinancials({u"Total 5.00"_s, u"Total purchase 4.00"_s, u"x"_s, u"y"_s, u"z"_s}, u"US"_s);
    expectValue(tie.total, 5.0, "tie");
    EXPECT_DOUBLE_EQ(tie.total.confidence, 0.3);
}

TEST(MapFinancials, TinyAmountsAreAbsent)
{
    const MappedFinancials got = mapFinancials({u"Total 0.00"_s}, u"US"_s);
    EXPECT_FALSE(got.total.value.has_value());
    EXPECT_EQ(got.total.confidence, 0.0);
}

TEST(JointScore, Rules)
{
    const auto inf = -std::numeric_limits<double>::infinity();
    const Scored total = scored(4, 10.80, 2.8);
    const Scored subtotal = scored(2, 10.00, 3.0);
    const Scored tax = scored(3, 0.80, 2.0);
    EXPECT_NEAR(jointScore(total, subtotal, tax), 10.3, 1e-9);
    EXPECT_NEAR(jointScore(total, subtotal, std::nullopt), 5.8, 1e-9);
    EXPECT_NEAR(jointScore(std::nullopt, subtotal, tax), 5.0, 1e-9);
    EXPECT_NEAR(jointScore(std::nullopt, std::nullopt, std::nullopt), 0.0, 1e-9);
    // Same line twice.
    EXPECT_EQ(jointScore(total, scored(4, 1.0, 1.0), std::nullopt), inf);
    // Tax at or above the total.
    EXPECT_EQ(jointScore(scored(1, 5.0, 1.0), std::nullopt, scored(2, 5.0, 1.0)), inf);
    // Subtotal above total costs 2; subtotal below tax costs 1.5.
    EXPECT_NEAR(jointScore(scored(1, 5.0, 1.0), scored(2, 6.0, 1.0), std::nullopt), 0.0, 1e-9);
    EXPECT_NEAR(jointScore(scored(1, 5.0, 1.0), scored(2, 1.0, 1.0), scored(3, 2.0, 1.0)), 1.5, 1e-9);
    // The sum rule holds within 0.02.
    EXPECT_NEAR(jointScore(scored(1, 5.0, 1.0), scored(2, 4.0, 1.0), scored(3, 1.01, 1.0)), 5.5, 1e-9);
}

// Cash handed over, change, card slips and rounding record how the bill was
// settled; with a labelled total on the receipt they neither win the total nor
// take the largest-amount bonus from it.
TEST(MapFinancials, SettlementLinesDoNotCompeteWithALabelledTotal)
{
    struct Case {
        const char *what;
        QStringList lines;
        double total;
    };
    const QList<Case> cases = {
        {"cash then change",
         {u"Kedai Buku"_s, u"Pen 46.80"_s, u"TOTAL 46.80"_s, u"CASH 50.00"_s, u"CHANGE 3.20"_s},
         46.80},
        {"cash amount on the next line",
         {u"Kedai Buku"_s, u"Pen 2.00"_s, u"Book 7.00"_s, u"Total Amount 9.00"_s, u"CASH"_s, u"10.00"_s},
         9.00},
        {"rounding adjustment after the total",
         {u"Shop"_s, u"Item 7.41"_s, u"Total 7.41"_s, u"Rounding Adj 0.01"_s, u"Total after rounding 7.40"_s,
          u"Cash 10.00"_s, u"Change 2.60"_s},
         7.40},
        {"card payment above the total",
         {u"Cafe"_s, u"Latte 4.50"_s, u"Total 4.50"_s, u"Paid by card 20.00"_s},
         4.50},
        {"tendered amount", {u"Shop"_s, u"Soap 3.10"_s, u"Amount due 3.10"_s, u"Received 5.00"_s}, 3.10},
        // Without any total label the settled amount is still a total candidate.
        {"no label anywhere", {u"Shop"_s, u"Soap 3.10"_s, u"Cash 3.10"_s}, 3.10},
        // A strong total label on a payment line stays a total.
        {"amount paid is a total", {u"Shop"_s, u"Soap 3.10"_s, u"Total 3.10"_s, u"Amount paid 3.10"_s}, 3.10},
    };
    for (const Case &c : cases) {
        const MappedFinancials got = mapFinancials(c.lines, u"US"_s);
        expectValue(got.total, c.total, c.what);
    }
}

// "Total incl. GST" labels the total that includes the tax; "Total includes
// GST" states the tax.
TEST(MapFinancials, TotalIncludingTaxIsTheTotal)
{
    struct Case {
        const char *what;
        QStringList lines;
        double total;
        std::optional<double> tax;
    };
    const QList<Case> cases = {
        {"incl. with a rate",
         {u"Shop"_s, u"Pen 42.90"_s, u"Total Incl. GST@6%   RM 42.90"_s, u"CASH   RM 50.00"_s},
         42.90,
         std::nullopt},
        {"inclusive in brackets",
         {u"Shop"_s, u"Tea 12.00"_s, u"TOTAL (INCLUSIVE OF VAT) 12.00"_s},
         12.00,
         std::nullopt},
        {"German", {u"Laden"_s, u"Brot 3.20"_s, u"Total inkl. MwSt 3.20"_s}, 3.20, std::nullopt},
        {"includes states the tax",
         {u"Shop"_s, u"Meal 18.90"_s, u"TOTAL 18.90"_s, u"TOTAL INCLUDES 6% GST 1.07"_s},
         18.90,
         1.07},
    };
    for (const Case &c : cases) {
        const MappedFinancials got = mapFinancials(c.lines, u"US"_s);
        expectValue(got.total, c.total, c.what);
        expectValue(got.tax, c.tax, c.what);
    }
}

// A total that says it includes the tax or is payable is the final total; one
// before tax or of a single tax rate is a part of it; the rows of a tax summary
// table are column sums; below a rounding adjustment the rounded total wins.
TEST(MapFinancials, QualifiedTotals)
{
    struct Case {
        const char *what;
        QStringList lines;
        double total;
        std::optional<double> tax = std::nullopt;
    };
    const QList<Case> cases = {
        {"inclusive over exclusive and the summary row",
         {u"Kedai Runcit"_s, u"Kopi 2 3.10 6.20"_s, u"Total Sales (Excluding SST) : 6.20"_s,
          u"Total SST : 0.37"_s, u"Rounding : 0.03"_s, u"Total Sales (Inclusive of SST) 6.60"_s,
          u"CASH 10.00"_s, u"CHANGE 3.40"_s, u"SST Summary"_s, u"Code % Amt Tax"_s, u"S 6 6.20 0.37"_s,
          u"Total : 6.20 0.37"_s, u"Goods once sold cannot be exchanged"_s},
         6.60},
        {"payable over the totals of each rate",
         {u"Roti Borong"_s, u"Bun 1.10 10 11.00"_s, u"Total 0% Goods: 11.00"_s, u"Cake 2.00 2 4.00"_s,
          u"Total 6% Goods (Excl. Tax): 4.00"_s, u"Tax: 0.24"_s, u"Total 6% Goods (Incl. Tax): 4.24"_s,
          u"Total 0% Goods: 11.00"_s, u"Total Payable: 15.24"_s},
         15.24},
        {"payable over the totals of each class of supply",
         {u"Bakeries"_s, u"Loaf 2.13 9 19.17"_s, u"Total zero rated supplies: 19.17"_s,
          u"Bun 1.33 -9 -11.97"_s, u"Total standard rated supplies (excl. GST): -11.97"_s, u"GST: -0.72"_s,
          u"Total zero rated supplies: 19.17"_s, u"Total Payable: 6.48"_s},
         6.48},
        {"amount payable after rounding",
         {u"Print Shop"_s, u"Copies 3.87"_s, u"Total Amt Incl Tax : 3.87"_s, u"Rounding Adj : 0.02"_s,
          u"Total Amt Payable : 3.85"_s, u"Paid Amount : 5.00"_s, u"Change : 1.15"_s},
         3.85},
        {"balance payable after a deposit",
         {u"Tailor"_s, u"Suit 120.00"_s, u"Total 120.00"_s, u"Deposit 50.00"_s, u"Balance payable 70.00"_s},
         70.00},
        {"plain total below rounding over the inclusive one above",
         {u"Mini Mart"_s, u"Soap 12.46"_s, u"Total Sales Inclusive Tax @ 6% 12.46"_s,
          u"Rounding Adjustment: -0.01"_s, u"TOTAL : 12.45"_s, u"CASH 20.00"_s},
         12.45},
        {"a summary table with its own total row",
         {u"Cafe"_s, u"Tea 4.00"_s, u"Total 4.24"_s, u"VAT analysis"_s, u"Rate Net VAT"_s, u"6% 4.00 0.24"_s,
          u"Total 4.00 0.24"_s, u"Thank you"_s},
         4.24},
        {"excluding tax is not the total",
         {u"Hardware"_s, u"Nails 1 20.00 20.00"_s, u"Total (excl. VAT) 20.00"_s, u"VAT 4.00"_s,
          u"Total 24.00"_s},
         24.00,
         4.00},
    };
    for (const Case &c : cases) {
        const MappedFinancials got = mapFinancials(c.lines, u"MY"_s);
        expectValue(got.total, c.total, c.what);
        if (c.tax) {
            expectValue(got.tax, c.tax, c.what);
        }
    }
}

// Subtotal less a printed discount (plus tax where it is added) confirms the
// total below the subtotal; a discount that explains nothing does not.
TEST(MapFinancials, DiscountExplainsTheTotal)
{
    struct Case {
        const char *what;
        QStringList lines;
        double total;
    };
    const QList<Case> cases = {
        {"coupon off the subtotal",
         {u"Pizza Place"_s, u"1 Large 20.40"_s, u"Sub-Total : 20.40"_s, u"Coupon Discount : 9.90"_s,
          u"Total : 10.50"_s, u"Payment : 20.00"_s, u"Change Due : 9.50"_s, u"*6% Tax Included : 0.59"_s},
         10.50},
        {"discount then tax added",
         {u"Shop"_s, u"Lamp 40.00"_s, u"Subtotal 40.00"_s, u"Member discount 4.00"_s, u"Tax 2.16"_s,
          u"Total 38.16"_s},
         38.16},
    };
    for (const Case &c : cases) {
        const MappedFinancials got = mapFinancials(c.lines, u"MY"_s);
        expectValue(got.total, c.total, c.what);
    }
}

// Without a readable total label, the amount that the cash less the change
// comes to is the total, not the larger cash amount.
TEST(MapFinancials, CashLessChangeConfirmsTheTotal)
{
    struct Case {
        const char *what;
        QStringList lines;
        double total;
    };
    const QList<Case> cases = {
        {"bare amount line",
         {u"Mart"_s, u"Rice 13.00"_s, u"Tea 4.80"_s, u"17.80"_s, u"Cash 20.00"_s, u"Change 2.20"_s},
         17.80},
        {"tendered and change",
         {u"Stall"_s, u"Noodles 2 x 4.50"_s, u"9.00"_s, u"Tendered 10.00"_s, u"Change 1.00"_s},
         9.00},
    };
    for (const Case &c : cases) {
        const MappedFinancials got = mapFinancials(c.lines, u"MY"_s);
        expectValue(got.total, c.total, c.what);
    }
}
