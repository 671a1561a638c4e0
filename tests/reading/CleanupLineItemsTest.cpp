/*
 * Tests the OCR text clean-up and the receipt readers built on it. repairMoneyAmounts and
 * repairTotalWord fix damaged amounts and the word "total", and normalizedLines splits text into
 * lines with both repairs applied. amountColumnValues and reattachAmountColumn join amounts
 * printed in a column of their own back onto their labels. mapLineItems turns lines into
 * ParsedLineItem rows, with isFigureRow telling figure labels from item names, and sanitized is
 * then checked on a whole ParsedReceipt. The file-local helpers build expected rows and compare
 * them field by field.
 */
#include "kestova/reading/OCRTextCleanup.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/reading/items/ItemColumns.h"
#include "kestova/reading/items/ItemWords.h"
#include "kestova/reading/items/LineItems.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

TEST(NormalizedLines, RepairsAndSplits)
{
    // The spaces on both sides of the point close up. With "$3,50", a comma followed by two digits
    // after a dollar amount becomes a point.
    EXPECT_EQ(repairMoneyAmounts(u"Total:  $12 . 34"_s), u"Total:  $12.34"_s);
    EXPECT_EQ(repairMoneyAmounts(u"Tip $3,50"_s), u"Tip $3.50"_s);
    // A two-digit group after a space joins as cents, but the three-digit group in "$12 345" is
    // left alone.
    EXPECT_EQ(repairMoneyAmounts(u"$1234 56"_s), u"$1234.56"_s);
    EXPECT_EQ(repairMoneyAmounts(u"$12 345"_s), u"$12 345"_s);
    // After a euro sign the decimal comma stays. In "$1,234.56" a thousands comma is kept too.
    EXPECT_EQ(repairMoneyAmounts(u"€12,50"_s), u"€12,50"_s);
    EXPECT_EQ(repairMoneyAmounts(u"$1,234.56"_s), u"$1,234.56"_s);
    // Text of blanks only gives no lines at all.
    EXPECT_TRUE(normalizedLines(u"  \n\t\n   "_s).isEmpty());
    // Both CRLF and the Unicode line separator U+2028 split lines, blank lines are dropped, and
    // each line is trimmed.
    EXPECT_EQ(normalizedLines(u"a\r\n\r\nb"_s), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(normalizedLines(u" a \u2028b"_s), (QStringList{u"a"_s, u"b"_s}));
}

// A space left after the decimal point joins the amount again; numbers that
// go on (phone numbers, dates) and comma-separated house numbers stay apart.
TEST(NormalizedLines, SpaceAfterDecimalPoint)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // Only two digits after the space are joined. The phone number with eight digits, the date
    // with two points, and "1.2. 34", which already holds a point, are all left alone.
    const Case cases[] = {
        {"TOTAL :   7. 35", "TOTAL :   7.35"},
        {"CASH RM50. 00", "CASH RM50.00"},
        {"2 x 1. 10 2. 20 Z", "2 x 1.10 2.20 Z"},
        {"Tel: 07. 66123456", "Tel: 07. 66123456"},
        {"Date 11. 04. 2019", "Date 11. 04. 2019"},
        {"No 14, 16 Jalan Mawar", "No 14, 16 Jalan Mawar"},
        {"Ref 1.2. 34", "Ref 1.2. 34"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(repairMoneyAmounts(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

// The word "total" with letters recognition commonly mistakes is read as
// "total" again, in the case it was printed in; other words stay.
TEST(NormalizedLines, DamagedTotalWord)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"T0TAL 12.50", "TOTAL 12.50"},
        {"IOTAL AMOUNT DUE 7.00", "TOTAL AMOUNT DUE 7.00"},
        {"Tota1: 3.20", "Total: 3.20"},
        {"Tota! Sales 4.10", "Total Sales 4.10"},
        {"jotal (incl. tax) 8.80", "total (incl. tax) 8.80"},
        {"SUBT0TAL 7.00", "SUBTOTAL 7.00"},
        {"Sub-totai: 5.00", "Sub-total: 5.00"},
        {"Total 2.00", "Total 2.00"},
        {"Iota Cafe", "Iota Cafe"},
        {"TOTALLY FRESH", "TOTALLY FRESH"},
        {"Kotak 10.00", "Kotak 10.00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(repairTotalWord(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
    // normalizedLines applies both repairs, so "T0TAL  7. 35" comes back as "TOTAL  7.35". The
    // trailing newline adds no empty line.
    EXPECT_EQ(normalizedLines(u"Shop\nT0TAL  7. 35\n"_s), (QStringList{u"Shop"_s, u"TOTAL  7.35"_s}));
}

TEST(NormalizedLines, AmountLines)
{
    // A line holding only amounts gives their values. A one-letter flag such as T is allowed, a
    // minus sign before or after is dropped so the value is positive, and a leading "$" and
    // several amounts are accepted.
    EXPECT_EQ(amountColumnValues(u"12.00 T"_s), (QList<double>{12.0}));
    EXPECT_EQ(amountColumnValues(u"-3.00"_s), (QList<double>{3.0}));
    EXPECT_EQ(amountColumnValues(u"3.00-"_s), (QList<double>{3.0}));
    EXPECT_EQ(amountColumnValues(u"$ 12.00 1.00"_s), (QList<double>{12.0, 1.0}));
    // A two-letter suffix or a word label makes the line not an amount line, which gives nullopt.
    EXPECT_EQ(amountColumnValues(u"12.00 AB"_s), std::nullopt);
    EXPECT_EQ(amountColumnValues(u"Total 12.00"_s), std::nullopt);
}

TEST(NormalizedLines, ReattachesAmountColumn)
{
    struct Case {
        QStringList in;
        QStringList out;
    };
    // In the first case, three labels and three amounts pair in order, joined with three spaces.
    // With four amounts, the surplus first one stays on its own line. The third and fourth cases
    // pin which labels take the amounts when there are more labels than amounts. Too few or too
    // many amounts for the labels, or a block that already carries an amount, leave the lines
    // unchanged. A label holding its own numbers, such as "8.875% on $45.00", still takes an
    // amount.
    const QList<Case> cases = {
        {{u"Subtotal"_s, u"Tax"_s, u"Total"_s, u"12.00"_s, u"1.00"_s, u"13.00"_s},
         {u"Subtotal   12.00"_s, u"Tax   1.00"_s, u"Total   13.00"_s}},
        {{u"Subtotal"_s, u"Tax"_s, u"Total"_s, u"5.00"_s, u"12.00"_s, u"1.00"_s, u"13.00"_s},
         {u"5.00"_s, u"Subtotal   12.00"_s, u"Tax   1.00"_s, u"Total   13.00"_s}},
        {{u"Subtotal"_s, u"Tax"_s, u"Total"_s, u"Cash"_s, u"12.00"_s, u"1.00"_s, u"13.00"_s},
         {u"Subtotal   12.00"_s, u"Tax   1.00"_s, u"Total   13.00"_s, u"Cash"_s}},
        {{u"Subtotal"_s, u"Total"_s, u"Cash"_s, u"12.00"_s, u"13.00"_s},
         {u"Subtotal"_s, u"Total   12.00"_s, u"Cash   13.00"_s}},
        {{u"Subtotal"_s, u"Total"_s, u"12.00"_s}, {u"Subtotal"_s, u"Total"_s, u"12.00"_s}},
        {{u"Total"_s, u"12.00"_s, u"13.00"_s}, {u"Total"_s, u"12.00"_s, u"13.00"_s}},
        {{u"Subtotal 12.00"_s, u"Tax"_s, u"1.00"_s, u"2.00"_s},
         {u"Subtotal 12.00"_s, u"Tax"_s, u"1.00"_s, u"2.00"_s}},
        {{u"Tax 8.875% on $45.00"_s, u"Total"_s, u"4.00"_s, u"49.00"_s},
         {u"Tax 8.875% on $45.00   4.00"_s, u"Total   49.00"_s}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(reattachAmountColumn(c.in), c.out) << c.in.join(u'|').toStdString();
    }
    // A run more than 30 lines below the block is out of reach.
    QStringList far = {u"Subtotal"_s, u"Total"_s};
    // With 31 notes after "Total", the first amount sits 32 lines below it.
    for (int i = 0; i < 31; ++i) {
        far.append(u"note %1"_s.arg(i));
    }
    far += {u"1.00"_s, u"2.00"_s};
    EXPECT_EQ(reattachAmountColumn(far), far);
}

namespace {

// Builds an expected row. The quantity, unit price and amount are set as given and are not checked
// against each other.
ParsedLineItem row(std::optional<QString> sku, QString description, double q, double unit, double amount,
                   bool note = false)
{
    ParsedLineItem r;
    r.sku = std::move(sku);
    r.description = std::move(description);
    r.quantity = q;
    r.unitPrice = unit;
    r.amount = amount;
    r.isNote = note;
    return r;
}

// The size check is an ASSERT, so it ends the comparison before mismatched lists are indexed.
// Doubles match within 1e-9, and `what` and the row index label each failure.
void expectRows(const QList<ParsedLineItem> &got, const QList<ParsedLineItem> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].sku, want[i].sku) << what << " row " << i;
        EXPECT_EQ(got[i].description, want[i].description) << what << " row " << i;
        EXPECT_NEAR(got[i].quantity, want[i].quantity, 1e-9) << what << " row " << i;
        EXPECT_NEAR(got[i].unitPrice, want[i].unitPrice, 1e-9) << what << " row " << i;
        EXPECT_NEAR(got[i].amount, want[i].amount, 1e-9) << what << " row " << i;
        EXPECT_EQ(got[i].isNote, want[i].isNote) << what << " row " << i;
    }
}

} // namespace

TEST(MapLineItems, RowPatterns)
{
    struct Case {
        QString line;
        QList<ParsedLineItem> rows;
    };
    // "2 x 7.50" gives the amount 2 × 7.50 = 15. A "SKU:" label takes the code and the words after
    // it as the description. In a code-first row the printed amount is kept even when it
    // disagrees: 2 × 12.50 is 25, but 24 stays. A coded "TAX-01" row is an item. Figure labels, an
    // order number, asterisks and a name without a price give no rows. A zero quantity is kept
    // with amount 0, but a zero price drops the row.
    const QList<Case> cases = {
        {u"Coffee beans  2 x 7.50"_s, {row(std::nullopt, u"Coffee beans"_s, 2, 7.5, 15)}},
        {u"Widget SKU: AB-1234 large  1 x 9.99"_s, {row(u"AB-1234"_s, u"large"_s, 1, 9.99, 9.99)}},
        {u"A1-77  Desk lamp  2  12.50  25.00"_s, {row(u"A1-77"_s, u"Desk lamp"_s, 2, 12.5, 25)}},
        {u"A1-77  Desk lamp  2  12.50  24.00"_s, {row(u"A1-77"_s, u"Desk lamp"_s, 2, 12.5, 24)}},
        {u"TAX-01  Service fee  1  5.00  5.00"_s, {row(u"TAX-01"_s, u"Service fee"_s, 1, 5, 5)}},
        {u"Subtotal  12.00"_s, {}},
        {u"Visa  12.00"_s, {}},
        {u"Gift card  0 x 5.00"_s, {row(std::nullopt, u"Gift card"_s, 0, 5, 0)}},
        {u"Gift card  2 x 0.00"_s, {}},
        {u"Order 123456  19.99"_s, {}},
        {u"** ** ** **  4.99"_s, {}},
        {u"Milk"_s, {}},
    };
    for (const Case &c : cases) {
        expectRows(mapLineItems({c.line}, std::nullopt), c.rows, c.line.toUtf8().constData());
    }
}

TEST(MapLineItems, NotesDuplicatesAndSums)
{
    // A priceless line right after an item becomes a note row with zero figures.
    expectRows(mapLineItems({u"Coffee beans  2 x 7.50"_s, u"Engraving: J.D."_s}, std::nullopt),
               {row(std::nullopt, u"Coffee beans"_s, 2, 7.5, 15),
                row(std::nullopt, u"Engraving: J.D."_s, 0, 0, 0, true)},
               "note");
    // Four lines between the item and "Engraving" put it out of reach, so no note is added.
    QStringList far = {u"Coffee beans  2 x 7.50"_s, u"aaaaaa"_s, u"bbbbbb"_s, u"cccccc"_s, u"dddddd"_s,
                       u"Engraving: J.D."_s};
    expectRows(mapLineItems(far, std::nullopt), {row(std::nullopt, u"Coffee beans"_s, 2, 7.5, 15)},
               "far note");
    // Identical lines are not merged: both rows come back.
    EXPECT_EQ(mapLineItems({u"Coffee beans  2 x 7.50"_s, u"Coffee beans  2 x 7.50"_s}, std::nullopt).size(),
              2);
    // Rows that miss the subtotal are still kept when the paired reader finds nothing.
    EXPECT_EQ(mapLineItems({u"Coffee beans  2 x 7.50"_s}, 99.0).size(), 1);
    // A sentence with no amount gives no rows.
    EXPECT_TRUE(mapLineItems({u"Thank you, come again soon"_s}, std::nullopt).isEmpty());
}

TEST(MapLineItems, FigureRowsByTheirLabelNotAWordInAName)
{
    // Each name holds a word that figure labels also use (change, balance, tender, parking, total,
    // cash, a percent), yet it must read as one ordinary item.
    const char *items[] = {"Oil change   39.99",  "Wheel balance   20.00", "Chicken tender   8.50",
                           "Paid parking   5.00", "Change purse   12.00",  "Total Care toothpaste   4.20",
                           "Cashew nuts   6.80",  "Milk 2% 1L   3.49"};
    for (const char *line : items) {
        const QList<ParsedLineItem> rows = mapLineItems({QString::fromUtf8(line)}, std::nullopt);
        ASSERT_EQ(rows.size(), 1) << line;
        EXPECT_FALSE(rows.first().isNote) << line;
    }
    // Damaged labels ("Tota", "TOTA1"), tax rates, tender, rounding and card lines give no rows.
    const char *figures[] = {"Grand Tota :   42.50",   "GRAND TOTA1   42.50",     "Sub Total   40.00",
                             "GST 6%   2.40",          "SR@6.00%   4.43",         "SR @ 6%   40.00",
                             "TAX AMT (T) 8%   40.00", "Cash tendered   50.00",   "Change due   7.50",
                             "Rounding Adj   0.02",    "Balance due   42.50",     "VISA ****1234   42.50",
                             "Final total   42.50",    "Card type : Visa   42.50"};
    for (const char *line : figures)
        EXPECT_TRUE(mapLineItems({QString::fromUtf8(line)}, std::nullopt).isEmpty()) << line;
}

TEST(MapLineItems, ItemsPrintedOverTwoLines)
{
    struct Case {
        const char *what;
        QStringList lines;
        QList<ParsedLineItem> rows;
    };
    // In the first case, a stock-code line sits between the name and its "code qty X price amount"
    // line, 3 × 12.40 = 37.20. The "ITEM(S) … QTY(S)" count line is no item. In the second case,
    // 84 × 14.75 = 1,239.00, with the unit price printed twice. In the third case, "2 PC * 3.250
    // 0.00 6.50" gives quantity 2, unit 3.25, a zero discount and amount 6.50.
    const QList<Case> cases = {
        {"the name before, a stock code between, an item count below the last",
         {u"-TAX INVOICE-"_s, u"Garden tap brass"_s, u"HK21 - 4/40"_s, u"4712068   3 X 12.40   37.20"_s,
          u"Insect spray 400ml"_s, u"WB07 - 24"_s, u"9551234000026   1 X 8.90   8.90"_s,
          u"ITEM(S) : 2   QTY(S) : 4"_s, u"TOTAL   46.10"_s},
         {row(u"4712068"_s, u"Garden tap brass"_s, 3, 12.4, 37.2),
          row(u"9551234000026"_s, u"Insect spray 400ml"_s, 1, 8.9, 8.9)}},
        {"code, quantity and prices in columns, the name after",
         {u"CODE   QTY   PRICE   AMOUNT"_s, u"30418   84.00   14.75   14.75   1,239.00"_s,
          u"Dried anchovies"_s, u"6100273   1   3.60   3.60   3.60"_s, u"Red lentils 500g"_s,
          u"TOTAL   1,242.60"_s},
         {row(u"30418"_s, u"Dried anchovies"_s, 84, 14.75, 1239),
          row(u"6100273"_s, u"Red lentils 500g"_s, 1, 3.6, 3.6)}},
        {"the code printed with the name, quantity and price below",
         {u"CODE/ITEM   PRICE   DISC   AMOUNT"_s, u"9551234567012   WATER COLOUR SET"_s,
          u"2 PC *   3.250   0.00   6.50"_s, u"TOTAL:   6.50"_s},
         {row(u"9551234567012"_s, u"WATER COLOUR SET"_s, 2, 3.25, 6.5)}},
    };
    for (const Case &c : cases)
        expectRows(mapLineItems(c.lines, std::nullopt), c.rows, c.what);
}

TEST(MapLineItems, NamesAndPricesOnLinesOfTheirOwnPairUp)
{
    // A name line followed by a price line becomes one row with quantity 1. "GROCERY" has no price
    // and is no item, and 1.29 + 3.49 = 4.78 matches the subtotal passed in.
    const QStringList lines = {u"GROCERY"_s, u"BANANAS"_s, u"1.29"_s,
                               u"MILK 2%"_s, u"3.49"_s,    u"SUBTOTAL 4.78"_s};
    expectRows(
        mapLineItems(lines, 4.78),
        {row(std::nullopt, u"BANANAS"_s, 1, 1.29, 1.29), row(std::nullopt, u"MILK 2%"_s, 1, 3.49, 3.49)},
        "paired");
    // A quantity at a price between the name and its amount.
    const QStringList priced = {u"GROCERY"_s, u"BANANAS"_s, u"2 @ 0.65"_s,     u"1.30"_s,
                                u"MILK 2%"_s, u"3.49"_s,    u"SUBTOTAL 4.79"_s};
    expectRows(
        mapLineItems(priced, 4.79),
        {row(std::nullopt, u"BANANAS"_s, 2, 0.65, 1.30), row(std::nullopt, u"MILK 2%"_s, 1, 3.49, 3.49)},
        "paired with a quantity");
}

TEST(Sanitized, Examples)
{
    ParsedReceipt base;
    // A merchant name that equals an item's description, ignoring case, is cleared, but not when
    // that row is a note.
    base.merchant = u"Coffee"_s;
    base.lineItems = {row(std::nullopt, u"COFFEE"_s, 1, 3, 3)};
    EXPECT_EQ(sanitized(base).merchant, QString());
    base.lineItems[0].isNote = true;
    EXPECT_EQ(sanitized(base).merchant, u"Coffee"_s);

    // Here the merchant, the payment method and the item all read "TV", and the cases expect both
    // fields to stay.
    ParsedReceipt tv;
    tv.merchant = u"TV"_s;
    tv.paymentMethod = u"TV"_s;
    tv.lineItems = {row(std::nullopt, u"TV"_s, 1, 3, 3)};
    EXPECT_EQ(sanitized(tv).merchant, u"TV"_s);
    EXPECT_EQ(sanitized(tv).paymentMethod, u"TV"_s);

    ParsedReceipt gift;
    // A payment method that equals an item's name, ignoring case, is cleared to nullopt.
    gift.paymentMethod = u"Gift Card"_s;
    gift.lineItems = {row(std::nullopt, u"Gift card"_s, 1, 3, 3)};
    EXPECT_EQ(sanitized(gift).paymentMethod, std::nullopt);

    using O = std::optional<double>;
    struct Case {
        O amount, subtotal, tax, state;
        O outSubtotal, outTax, outState;
    };
    // Each case traces the figures through sanitized. A subtotal of 10 with tax 0.80 under a total
    // of 10 is kept. Tax equal to the total (10) or to the subtotal (5) is dropped. A state tax of
    // 0.90 above the 0.80 tax is dropped. A subtotal of 12 above a total of 10 is dropped. A state
    // tax on its own (3.00) is kept.
    const QList<Case> cases = {
        {10.00, 10.00, 0.80, O{}, 10.00, 0.80, O{}},  {10.00, O{}, 10.00, O{}, O{}, O{}, O{}},
        {10.80, 10.00, 0.80, 0.90, 10.00, 0.80, O{}}, {O{}, 5.00, 5.00, O{}, 5.00, O{}, O{}},
        {10.00, 12.00, 1.00, O{}, O{}, 1.00, O{}},    {O{}, O{}, O{}, 3.00, O{}, O{}, 3.00},
    };
    for (const Case &c : cases) {
        ParsedReceipt r;
        r.amount = c.amount;
        r.subtotal = c.subtotal;
        r.taxAmount = c.tax;
        r.stateTax = c.state;
        const ParsedReceipt s = sanitized(r);
        EXPECT_EQ(s.subtotal, c.outSubtotal);
        EXPECT_EQ(s.taxAmount, c.outTax);
        EXPECT_EQ(s.stateTax, c.outState);
    }
}

namespace {

// A note row: zero figures and no code.
ParsedLineItem noteRow(const QString &text)
{
    ParsedLineItem n = row(std::nullopt, text, 0, 0, 0);
    n.isNote = true;
    return n;
}

// Gives descriptions in order, so one comparison checks both which rows survive and their order.
QStringList rowDescriptions(const QList<ParsedLineItem> &rows)
{
    QStringList out;
    for (const ParsedLineItem &r : rows)
        out.append(r.description);
    return out;
}

} // namespace

TEST(ItemLabels, FigureRowsByTheirLabel)
{
    // Labels of totals, taxes, tender, change, card payment, counts, discounts and service
    // charges, some misread, are all figure rows.
    for (const char *figure : {"VAT payable (7%):",
                               "SR (@ 6%) 9,07",
                               "Sub Total",
                               "TOTAL",
                               "Grand Tota :",
                               "TOTA1",
                               "Rounding Adj",
                               "CASH",
                               "Change",
                               "Tendered",
                               "Cash tendered",
                               "Balance due",
                               "Service Tax",
                               "VAT 19%",
                               "T1 8.25 %",
                               "TAX AMT (T) 8%",
                               "Dine-in total (incl VAT)",
                               "Final total",
                               "VISA ****1234",
                               "Card type : Visa",
                               "Payment type: card",
                               "ITEM(S) : 4   QTY(S) : 11",
                               "Member discount",
                               "Service charge 12%",
                               "SVC CHG 10%",
                               "TTL QTY",
                               "GROSS AMT",
                               "S/TOTAL",
                               "Oty: 6"})
        EXPECT_TRUE(isFigureRow(QString::fromUtf8(figure))) << figure;
    // Item names sharing a word with those labels are not figure rows.
    for (const char *item :
         {"Oil change", "Wheel balance", "Chicken tender", "Paid parking", "Change purse", "Milk 2%",
          "Cashew nuts", "Teh Tarik", "Changing mat", "Totally Nuts Bar", "Total Care toothpaste",
          "Gift card", "Pound cake", "Rice", "Car service", "Table salt", "Bar soap", "Sub roll"})
        EXPECT_FALSE(isFigureRow(QString::fromUtf8(item))) << item;
}

TEST(MapLineItems, TaxSummaryRowsAndFooterAreNoItems)
{
    // A restaurant bill: three dishes (one with a note under it), then the
    // figures and a tax summary whose rows the row patterns could read as
    // items, and a footer sentence. The reader keeps the dishes and the note.
    const QStringList bill = {u"KEDAI MAKAN SEDAP"_s,    u"Nasi Lemak   4.50"_s,
                              u"- extra sambal"_s,       u"Teh Tarik   2 x 1.10"_s,
                              u"Roti Canai   2.37"_s,    u"VAT payable (7%):   0.53"_s,
                              u"Grand Tota :   9.60"_s,  u"SR (@ 6%) 9,07   0.53"_s,
                              u"SR   6   9.07   0.53"_s, u"No refunds without this receipt"_s};
    // The expected items add up to the subtotal: 4.50 + 2 × 1.10 + 2.37 = 9.07. "SR   6   9.07
    // 0.53" looks like a quantity, price and amount row but must not become one.
    expectRows(mapLineItems(bill, 9.07),
               {row(std::nullopt, u"Nasi Lemak"_s, 1, 4.50, 4.50), noteRow(u"- extra sambal"_s),
                row(std::nullopt, u"Teh Tarik"_s, 2, 1.10, 2.20),
                row(std::nullopt, u"Roti Canai"_s, 1, 2.37, 2.37)},
               "bill");
}

TEST(Sanitized, KeepsEveryRowTheReaderKept)
{
    // The import keeps the reader's rows: whatever their names, whether or
    // not they add up to the receipt's figures, and without any total at
    // all. Only the reader decides what is an item.
    using O = std::optional<double>;
    struct Case {
        const char *what;
        O amount, subtotal;
        QList<double> items;
    };
    // In the first case the items sum to 9.11 against 9.07, which is 0.04 off over three items. In
    // the second, 227.85 covers well under half of 559.53. In the third, the two rows sum to
    // almost twice 343.95. The row count must still come back unchanged in every case.
    const QList<Case> cases = {
        {"more than a cent per item off", 9.60, 9.07, {4.52, 2.22, 2.37}},
        {"a list that misses most of the bill", 593.10, 559.53, {12.50, 215.35}},
        {"twice the bill", 343.95, O{}, {343.95, 343.99}},
        {"no total", O{}, 9.07, {4.50, 4.57}},
        {"no figures at all", O{}, O{}, {4.50}},
    };
    for (const Case &c : cases) {
        ParsedReceipt r;
        r.amount = c.amount;
        r.subtotal = c.subtotal;
        for (const double a : c.items)
            r.lineItems.append(row(std::nullopt, u"Dish %1"_s.arg(a), 1, a, a));
        EXPECT_EQ(sanitized(r).lineItems.size(), c.items.size()) << c.what;
    }
    // A coded row with its quantity and price named like a charge, and a
    // note, stay as they are.
    ParsedReceipt fee;
    fee.merchant = u"Kedai Makan"_s;
    fee.lineItems = {row(u"TAX-01"_s, u"Service fee"_s, 1, 5, 5), noteRow(u"booked online"_s)};
    // The coded fee row and the note keep their place and descriptions.
    EXPECT_EQ(rowDescriptions(sanitized(fee).lineItems), (QStringList{u"Service fee"_s, u"booked online"_s}));

    // The rest of the clean-up still runs: a merchant named like an item goes.
    ParsedReceipt coffee = fee;
    coffee.merchant = u"SERVICE FEE"_s;
    // "SERVICE FEE" equals the item "Service fee" ignoring case, so the merchant is cleared even
    // though the rows stay.
    EXPECT_EQ(sanitized(coffee).merchant, QString());
}
