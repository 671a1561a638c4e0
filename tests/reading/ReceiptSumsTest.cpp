// The receipt's own arithmetic judging between readings of its total and
// subtotal: the figures here are what the labels of invented receipts name.
#include "kestova/reading/ReceiptSums.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;

namespace {

using Kind = SumsFigure::Kind;

// Builds a SumsFigure in the order kind, line, value, negative. Subtractive figures, such as the
// 0.02 rounding off a total or a discount, pass true; everything else keeps the default false.
SumsFigure fig(Kind kind, qint64 line, double value, bool negative = false)
{
    return SumsFigure{kind, line, value, negative};
}

// Builds the reading the labels chose: the total and its line, plus an optional subtotal and its
// line. The two trailing flags are false for every reading built here.
SumsReading printed(double total, qint64 line, std::optional<double> subtotal = std::nullopt,
                    std::optional<qint64> subtotalLine = std::nullopt)
{
    return SumsReading{total, line, subtotal, subtotalLine, false, false};
}

} // namespace

// Each case gives the labels' reading, the printed figures and the sum of the item rows (nullopt
// when there are none). It expects chooseReading to return the reading the receipt's arithmetic
// supports, together with the charges it found between the subtotal and the total.
TEST(ReceiptSums, TheReadingTheSumsBearOutWins)
{
    struct Case {
        const char *what;
        QList<SumsFigure> figures;
        std::optional<double> rows;
        SumsReading labelled;
        double total;
        std::optional<double> subtotal;
        QList<double> charges;
    };
    // In the first case the labels took the 10.00 tender for the total. 10.00 less the 3.50 change
    // is 6.50, which equals the 6.50 of rows, so 6.50 is expected with no subtotal. In the tip
    // case 20.00 plus the 2.00 charge makes the later 22.00 total, and 2.00 comes back as a
    // charge.
    const QList<Case> cases = {
        {"no total line: the tender taken for the total gives way to the tender less the change",
         {fig(Kind::tender, 3, 10.00), fig(Kind::change, 4, 3.50)},
         6.50,
         printed(10.00, 3),
         6.50,
         std::nullopt,
         {}},
        {"the amount payable after a tip",
         {fig(Kind::total, 3, 20.00), fig(Kind::charge, 4, 2.00), fig(Kind::total, 5, 22.00),
          fig(Kind::tender, 6, 22.00)},
         20.00,
         printed(20.00, 3),
         22.00,
         20.00,
         {2.00}},
        {"the amount payable after a rounding",
         {fig(Kind::total, 3, 7.17), fig(Kind::rounding, 4, 0.02, true), fig(Kind::total, 5, 7.15)},
         7.17,
         printed(7.17, 3),
         7.15,
         7.17,
         {}},
        {"the total after a rounding, where the labels' total keeps as many relations through the rounding",
         {fig(Kind::subtotal, 6, 15.40), fig(Kind::tax, 7, 0.92), fig(Kind::total, 8, 16.32),
          fig(Kind::rounding, 9, 0.02, true), fig(Kind::total, 10, 16.30), fig(Kind::tender, 11, 20.00),
          fig(Kind::change, 12, 3.70)},
         15.40,
         printed(16.32, 8, 15.40, 6),
         16.30,
         15.40,
         {}},
        {"an item's price taken for the total breaks every relation",
         {fig(Kind::subtotal, 3, 20.00), fig(Kind::tax, 4, 1.60), fig(Kind::total, 5, 21.60)},
         20.00,
         printed(12.00, 1),
         21.60,
         20.00,
         {}},
        {"a reading that keeps its relations stands against a coincidence",
         {fig(Kind::subtotal, 3, 20.00), fig(Kind::tax, 4, 1.60), fig(Kind::total, 5, 21.60),
          fig(Kind::tender, 6, 50.00), fig(Kind::change, 7, 28.40), fig(Kind::total, 8, 28.40)},
         20.00,
         printed(21.60, 5, 20.00, 3),
         21.60,
         20.00,
         {}},
        {"the labels' total stands with its own subtotal: only another total competes",
         {fig(Kind::total, 3, 8.48), fig(Kind::rounding, 4, 0.02, true), fig(Kind::total, 5, 8.50),
          fig(Kind::tender, 6, 100.00), fig(Kind::change, 7, 91.50)},
         8.48,
         printed(8.50, 5),
         8.50,
         std::nullopt,
         {}},
        {"nothing to check: the labels' choice stands",
         {fig(Kind::total, 4, 12.00)},
         std::nullopt,
         printed(9.99, 2),
         9.99,
         std::nullopt,
         {}},
        {"a fee and the tax on top between the subtotal and the total",
         {fig(Kind::subtotal, 3, 100.00), fig(Kind::charge, 4, 7.00), fig(Kind::tax, 5, 5.35),
          fig(Kind::total, 6, 112.35)},
         100.00,
         printed(112.35, 6, 100.00, 3),
         112.35,
         100.00,
         {7.00}},
        {"a tax split in parts with their sum printed too, and a discount",
         {fig(Kind::subtotal, 3, 50.00), fig(Kind::discount, 4, 5.00, true), fig(Kind::tax, 5, 1.13),
          fig(Kind::tax, 6, 1.12), fig(Kind::tax, 7, 2.25), fig(Kind::total, 8, 47.25)},
         50.00,
         printed(47.25, 8, 50.00, 3),
         47.25,
         50.00,
         {}},
    };
    for (const Case &c : cases) {
        const SumsChoice got = chooseReading(c.labelled, c.figures, c.rows);
        EXPECT_EQ(got.reading.total, c.total) << c.what;
        EXPECT_EQ(got.reading.subtotal, c.subtotal) << c.what;
        // Charges are compared by value alone and in the order chooseReading returns them, so
        // reordering its output breaks this check.
        QList<double> charges;
        for (const SumsFigure &f : got.charges)
            charges.append(f.value);
        EXPECT_EQ(charges, c.charges) << c.what;
    }
}

// The figures hold together in two ways: 20.00 + 1.60 = 21.60, and the tender 50.00 less the
// change 28.40 also gives 21.60. A third relation comes from rows of 20.00 matching the subtotal.
TEST(ReceiptSums, RelationsKeptAndBroken)
{
    const QList<SumsFigure> figures{fig(Kind::subtotal, 3, 20.00), fig(Kind::tax, 4, 1.60),
                                    fig(Kind::total, 5, 21.60), fig(Kind::tender, 6, 50.00),
                                    fig(Kind::change, 7, 28.40)};
    // Rows, subtotal and tax, tender less change: all three kept.
    SumsCheck c = checkReading(printed(21.60, 5, 20.00, 3), figures, 20.00);
    EXPECT_EQ(c.kept, 3);
    EXPECT_EQ(c.broken, 0);
    // A total a cent off its parts still agrees; two cents off it does not.
    EXPECT_EQ(checkReading(printed(21.61, 5, 20.00, 3), figures, std::nullopt).kept, 2);
    c = checkReading(printed(21.62, 5, 20.00, 3), figures, std::nullopt);
    EXPECT_EQ(c.kept, 0);
    EXPECT_EQ(c.broken, 2);
    // A tender with no change printed confirms only an equal total.
    const QList<SumsFigure> card{fig(Kind::total, 3, 9.50), fig(Kind::tender, 4, 20.00)};
    c = checkReading(printed(9.50, 3), card, std::nullopt);
    EXPECT_EQ(c.kept + c.broken, 0);
    EXPECT_EQ(checkReading(printed(20.00, 1), card, std::nullopt).kept, 1);
    // No total: nothing to check.
    EXPECT_EQ(checkReading(SumsReading{}, figures, 20.00).kept, 0);
}

TEST(ReceiptSums, ThePrintedTaxTableIsOneOfTheRelations)
{
    // "SUMME 30,00" read as 3,00 by a stray mark, the table's gross column
    // printing 10,00 and 20,00 below: only the true total keeps the table.
    const QList<SumsFigure> figures{fig(Kind::total, 3, 3.00), fig(Kind::total, 4, 30.00)};
    const SumsTaxes table{2.91, 27.09, 30.00};
    EXPECT_EQ(checkReading(printed(30.00, 4), figures, std::nullopt, table).kept, 1);
    // Against the table the 3.00 misreading breaks the one relation, and chooseReading then moves
    // the total to the 30.00 figure.
    const SumsCheck wrong = checkReading(printed(3.00, 3), figures, std::nullopt, table);
    EXPECT_EQ(wrong.kept, 0);
    EXPECT_EQ(wrong.broken, 1);
    EXPECT_EQ(chooseReading(printed(3.00, 3), figures, std::nullopt, table).reading.total, 30.00);
    // A net column alone, with its tax, tells the total as well.
    EXPECT_EQ(
        checkReading(printed(30.00, 4), figures, std::nullopt, SumsTaxes{2.91, 27.09, std::nullopt}).kept, 1);
    // Tax lines without columns: the subtotal with the tax on top.
    const SumsTaxes lines{1.60, std::nullopt, std::nullopt};
    // With only a tax amount, the subtotal 20.00 plus 1.60 confirms the 21.60 total. Without a
    // subtotal there is nothing to add the tax to, so kept stays 0.
    EXPECT_EQ(checkReading(printed(21.60, 5, 20.00, 3), {}, std::nullopt, lines).kept, 1);
    EXPECT_EQ(checkReading(printed(21.60, 5), {}, std::nullopt, lines).kept, 0);
    // Without the table the two totals tie and the labels' stands.
    EXPECT_EQ(chooseReading(printed(3.00, 3), figures, std::nullopt).reading.total, 3.00);
}
