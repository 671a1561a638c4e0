/*
 * Checks how printed receipt lines become item rows. Most tests pass the lines, together with the
 * figures read elsewhere (an ItemSums holding a subtotal, total or tax), through mapLineItems,
 * then sanitized and itemRowsOf. They compare what is left with the expected names, quantities,
 * unit prices, amounts and codes via expectItems. Cases sit in BlockCase tables, each labelled so
 * that a failure names its layout. Other tests call readItemBlock with an ItemTrace to check the
 * role and rule recorded for each line, readItemColumns to split one row into its columns, and
 * isFigureRow on labels that name a figure rather than an item.
 */
#include "kestova/reading/items/ItemBlock.h"
#include "ExpectedItems.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/reading/items/ItemColumns.h"
#include "kestova/reading/items/ItemWords.h"
#include "kestova/reading/items/LineItems.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace kestova;
using namespace kestova::ReceiptFieldMapper;

namespace {

// Builds the figures of a receipt that prints only a subtotal; every other member keeps what a
// default-constructed ItemSums holds, so the rows are checked against the subtotal alone.
ItemSums blockSubtotal(double subtotal)
{
    ItemSums sums;
    sums.subtotal = subtotal;
    return sums;
}

// Builds figures with a total and, when one is passed, a tax; when it is omitted the tax stays
// std::nullopt.
ItemSums blockTotal(double total, std::optional<double> tax = std::nullopt)
{
    ItemSums sums;
    sums.total = total;
    sums.tax = tax;
    return sums;
}

// The items (notes left out) as the ledger keeps them.
QList<ParsedLineItem> blockItems(const QStringList &lines, const ItemSums &sums)
{
    // The rows from mapLineItems go into an otherwise fresh ParsedReceipt because sanitized takes
    // a whole receipt, so the comparison sees the rows after that step and after itemRowsOf, not
    // the raw output of mapLineItems.
    ParsedReceipt receipt;
    receipt.lineItems = mapLineItems(lines, sums);
    return itemRowsOf(sanitized(receipt).lineItems);
}

// A receipt's lines, the figures it prints, and the items it lists.
struct BlockCase {
    // Label handed to expectItems, so that a failing comparison names the layout it came from.
    const char *what;
    QStringList lines;
    // The figures passed along with the lines; most cases set only a subtotal or only a total.
    ItemSums sums;
    // Expected rows in printed order: name, quantity, unit price, amount and, in some cases, a
    // code.
    QList<ExpectedItem> items;
};

// Runs each case through blockItems with its own lines and figures, and compares the result with
// that case's expected rows under its label.
void expectBlockCases(const QList<BlockCase> &cases)
{
    for (const BlockCase &c : cases)
        expectItems(blockItems(c.lines, c.sums), c.items, c.what);
}

} // namespace

TEST(ItemBlock, PrintedRowsInEveryLayout)
{
    // Worked numbers: STEAMED FISH is 2 × 9.50 = 19.00, with WITH GINGER from the next line added
    // to its name and K11 kept as its code. The delivery sheet's WHITE LOAF is issued 10 and
    // exchanged 2, so 8 are sold × 2.40 = 19.20. The return CHOC ROLL, −3 × 1.20 = −3.60, takes
    // 24.30 down to the 20.70 payable. TEH O AIS prints only 2 and 2.40, so its unit price is
    // expected as 2.40 / 2 = 1.20.
    const QList<BlockCase> cases = {
        {"columns on the name's line, the name going on below",
         {u"SEDAP KITCHEN SDN BHD"_s, u"DESCRIPTION   QTY   PRICE   AMOUNT"_s,
          u"(K11) STEAMED FISH 2.0   9.50   19.00"_s, u"WITH GINGER"_s,
          u"(D04) ICED LEMON TEA   1.0   3.20   3.20"_s, u"TOTAL QTY:   3"_s, u"SUBTOTAL   22.20"_s},
         blockSubtotal(22.20),
         {{u"STEAMED FISH WITH GINGER"_s, 2, 9.50, 19.00, u"K11"_s}, {u"ICED LEMON TEA"_s, 1, 3.20, 3.20}}},
        {"the name above, a stock code between, code and quantity × price below",
         {u"- TAX INVOICE -"_s, u"GARDEN HOSE 10M   *S"_s, u"HK21 - 4/40"_s,
          u"9551234567012   1 X 24.90   24.90"_s, u"DOOR HINGE 3IN   *S"_s, u"HL02 - 12"_s,
          u"9557654321098   4 X 3.50   14.00"_s, u"ITEM(S) : 2   QTY(S) : 5"_s,
          u"TOTAL INCL. 6% GST   RM 38.90"_s},
         blockTotal(38.90),
         {{u"GARDEN HOSE 10M"_s, 1, 24.90, 24.90, u"9551234567012"_s},
          {u"DOOR HINGE 3IN"_s, 4, 3.50, 14.00, u"9557654321098"_s}}},
        {"the code's row first, the name below it",
         {u"ITEM   QTY   U/P   AMOUNT"_s, u"4006381333931   2   4.50   9.00 S"_s, u"STAPLER MINI BLUE"_s,
          u"8850123000017   1   12.00   12.00 S"_s, u"A4 PAPER 80GSM"_s, u"TOTAL QUANTITY   3"_s,
          u"SUB-TOTAL   21.00"_s},
         blockSubtotal(21.00),
         {{u"STAPLER MINI BLUE"_s, 2, 4.50, 9.00, u"4006381333931"_s},
          {u"A4 PAPER 80GSM"_s, 1, 12.00, 12.00, u"8850123000017"_s}}},
        {"the quantity first, a unit price after an @",
         {u"QTY   ITEM   RM"_s, u"3 PRAWN MEE @6.50   19.50"_s, u"2   TEH O AIS   2.40"_s,
          u"5 SUB TOTAL   21.90"_s},
         blockSubtotal(21.90),
         {{u"PRAWN MEE"_s, 3, 6.50, 19.50}, {u"TEH O AIS"_s, 2, 1.20, 2.40}}},
        {"a delivery sheet: issued, exchanged and sold, returns in a second section",
         {u"DESCRIPTION U.P ISS EXC D SALE   AMT(RM)"_s, u"WHITE LOAF 2.40   10   2 0   8   19.20"_s,
          u"CREAM BUN   0.85   6   0 0   6   5.10"_s, u"TOTAL ZERO-RATED SUPPLIES:   24.30"_s,
          u"CHOC ROLL   1.20   0   3 0   -3   -3.60"_s, u"TOTAL PAYABLE:   20.70"_s},
         blockTotal(20.70),
         {{u"WHITE LOAF"_s, 8, 2.40, 19.20},
          {u"CREAM BUN"_s, 6, 0.85, 5.10},
          {u"CHOC ROLL"_s, -3, 1.20, -3.60}}},
        {"a weighed item and a price × quantity",
         {u"FRESHMART"_s, u"BANANAS"_s, u"0.535 kg x 3.98   2.13"_s, u"MILK 1L"_s,
          u"8801234567893   5.90*2   11.80 Z"_s, u"TOTAL   13.93"_s},
         blockTotal(13.93),
         {{u"BANANAS"_s, 0.535, 3.98, 2.13}, {u"MILK 1L"_s, 2, 5.90, 11.80, u"8801234567893"_s}}},
        {"a quantity at a price on the line below the amount",
         {u"MANDARIN ORANGE   RM25.00 Z"_s, u"@5 X RM 5.00"_s, u"GREEN TEA 500ML   RM3.20 S"_s,
          u"TOTAL SALES (INCLUSIVE GST) RM 28.20"_s},
         blockTotal(28.20),
         {{u"MANDARIN ORANGE"_s, 5, 5.00, 25.00}, {u"GREEN TEA 500ML"_s, 1, 3.20, 3.20}}},
        {"an article printed twice, its name once",
         {u"SHOP"_s, u"TAPE MEASURE 5M"_s, u"0031207 U   2X12.00   24.00 S"_s,
          u"0031207 U   1X12.00   12.00 S"_s, u"ITEM 2   SUBTOTAL   36.00"_s},
         blockSubtotal(36.00),
         {{u"TAPE MEASURE 5M"_s, 2, 12, 24, u"0031207"_s}, {u"TAPE MEASURE 5M"_s, 1, 12, 12, u"0031207"_s}}},
        {"numbered rows with the name over two lines above the quantity",
         {u"COUNTER SALES"_s, u"1. 3301-0021   BINDER CLIP 32MM"_s, u"(BLACK) 12'S"_s,
          u"2 X 4.5000   9.00   SR"_s, u"2. 3301-0040   CORRECTION TAPE"_s, u"1 X 3.9000   3.90   SR"_s,
          u"TOTAL SALES INCLUSIVE GST @6% 12.90"_s},
         blockTotal(12.90),
         {{u"BINDER CLIP 32MM (BLACK) 12'S"_s, 2, 4.50, 9.00, u"3301-0021"_s},
          {u"CORRECTION TAPE"_s, 1, 3.90, 3.90, u"3301-0040"_s}}},
    };
    // More of the table: the weighed BANANAS keep 0.535 as their quantity, since 0.535 × 3.98 ≈
    // 2.13. MANDARIN ORANGE takes 5 × 5.00 = 25.00 from the line below its amount. The tape
    // measure printed twice stays two rows, 24.00 + 12.00 = 36.00, both named from the one line
    // above. The binder clip's name joins two lines, at 2 × 4.50 = 9.00.
    expectBlockCases(cases);
}

TEST(ItemBlock, FiguresTendersAndHeadersAreNoItems)
{
    // Every kind of line a receipt prints besides its items, and items whose
    // names hold a figure's word.
    const QStringList lines = {u"SENG HUAT MOTOR SERVICE"_s,
                               u"TEL: 03-1234 5678"_s,
                               u"GST REG NO: 001234567890"_s,
                               u"DOC NO: CS00012345   DATE: 01/02/2018"_s,
                               u"DESCRIPTION   QTY   PRICE   AMOUNT"_s,
                               u"OIL CHANGE   1   45.00   45.00 SR"_s,
                               u"WHEEL BALANCE   1   20.00   20.00 SR"_s,
                               u"TV MOUNT   1   89.00   89.00 SR"_s,
                               u"VALANCE   2   15.00   30.00 SR"_s,
                               u"SALE ITEM   1   5.00   5.00 SR"_s,
                               u"UNIT   1   4.00   4.00 SR"_s,
                               u"TOTAL QTY: 7"_s,
                               u"SUB TOTAL   193.00"_s,
                               u"SVC CHARGE 10%   19.30"_s,
                               u"BILL DISCOUNT   -2.00"_s,
                               u"GST 6%   12.62"_s,
                               u"ROUNDING   -0.02"_s,
                               u"GRAND TOTA :   222.90"_s,
                               u"CASH (RM)   230.00"_s,
                               u"RECEIVED   230.00"_s,
                               u"VISA ****1234   222.90"_s,
                               u"CHANGE   7.10"_s,
                               u"TOT QTY: 7"_s,
                               u"GST SUMMARY   AMOUNT   TAX"_s,
                               u"SR @ 6%   210.30   12.62"_s,
                               u"ZR @ 0%   0.00   0.00"_s,
                               u"THANK YOU, SEE YOU AGAIN"_s};
    // The six item amounts come to 45 + 20 + 89 + 30 + 5 + 4 = 193.00, the subtotal. The charge,
    // discount, tax and rounding lead on to the total: 193.00 + 19.30 − 2.00 + 12.62 − 0.02 =
    // 222.90. So none of those lines may add an item, and neither may the tenders, the change, the
    // counts or the tax summary.
    ItemSums sums;
    sums.subtotal = 193.00;
    sums.total = 222.90;
    sums.tax = 12.62;
    expectItems(blockItems(lines, sums),
                {{u"OIL CHANGE"_s, 1, 45, 45},
                 {u"WHEEL BALANCE"_s, 1, 20, 20},
                 {u"TV MOUNT"_s, 1, 89, 89},
                 {u"VALANCE"_s, 2, 15, 30},
                 {u"SALE ITEM"_s, 1, 5, 5},
                 {u"UNIT"_s, 1, 4, 4}},
                "figures");
    // The same without any figure to check against.
    const QList<ParsedLineItem> unchecked = blockItems(lines, ItemSums{});
    // The names are gathered only so that a wrong count prints the descriptions joined by '|'.
    QStringList names;
    for (const ParsedLineItem &r : unchecked)
        names.append(r.description);
    // With empty figures nothing is there to reconcile against, yet the count must still be the
    // six items.
    EXPECT_EQ(unchecked.size(), 6) << names.join(u'|').toStdString();
    // isFigureRow is called directly, in mixed case unlike the receipt, and these item names must
    // not count as figures.
    for (const char *label : {"TV mount", "Valance", "Sale item", "Unit"})
        EXPECT_FALSE(isFigureRow(QString::fromUtf8(label))) << label;
    // These must count as figures: labels that are damaged ("Grand Tota :", "TOTA1"), worded as a
    // count, carrying a quantity, or naming a tender.
    for (const char *label : {"Grand Tota :", "TOTA1", "Item count", "TOTAL QTY: 7", "CASH (RM)", "RECEIVED"})
        EXPECT_TRUE(isFigureRow(QString::fromUtf8(label))) << label;
}

TEST(ItemBlock, RowsThatReadTwoWaysTakeTheReadingThatAddsUp)
{
    // Worked readings: SOY SAUCE at 6.00 less 1.20 gives the 4.80 subtotal, so the DISC line is a
    // −1.20 row and its @4.80 is no price. NOTEBOOK alone makes the 7.00 total, so BONUS STAMPS
    // after it is dropped. The FISH row prints 5.50 and 6.50, and only 4.50 + 5.50 reaches 10.00,
    // so its unit price is taken as its amount. The damaged SUBIOTAI label yields no second
    // PANADOL row.
    const QList<BlockCase> cases = {
        {"a discount under the item it takes money off",
         {u"1X 4901234567894   6.00SR"_s, u"SOY SAUCE 500ML"_s, u"DISC 20% @4.80   -1.20"_s,
          u"SUB-TOTAL   4.80"_s},
         blockSubtotal(4.80),
         {{u"SOY SAUCE 500ML"_s, 1, 6.00, 6.00}, {u"DISC 20%"_s, 1, -1.20, -1.20}}},
        {"a priced row past the total that the total leaves out",
         {u"DESCRIPTION   QTY   PRICE   AMOUNT"_s, u"NOTEBOOK A5   2   3.50   7.00"_s, u"TOTAL   7.00"_s,
          u"BONUS STAMPS   2   0.50   1.00"_s},
         blockTotal(7.00),
         {{u"NOTEBOOK A5"_s, 2, 3.50, 7.00}}},
        {"a total whose label recognition damaged",
         {u"PHARMACY ONE"_s, u"PANADOL 10S   RM 8.90"_s, u"SUBIOTAI   8.90"_s, u"TENDERED   10.00"_s},
         blockTotal(8.90),
         {{u"PANADOL 10S"_s, 1, 8.90, 8.90}}},
        {"an amount misread, which its unit price and the total put right",
         {u"ITEM   QTY   TOTAL"_s, u"SR 100200000011- 3 TOFU"_s, u"$4.50   1   $4.50"_s,
          u"SR 100200000012- FISH"_s, u"$5.50   1   $6.50"_s, u"TOTAL AMOUNT: $10.00"_s},
         blockTotal(10.00),
         {{u"3 TOFU"_s, 1, 4.50, 4.50}, {u"FISH"_s, 1, 5.50, 5.50}}},
        // Two columns multiply to the amount either way round: the header
        // says which is the price.
        {"the price column before the quantity",
         {u"ITEM   U/PRICE   QTY   AMOUNT"_s, u"DIESEL   2.150   18.60   39.99"_s, u"TOTAL   39.99"_s},
         blockTotal(39.99),
         {{u"DIESEL"_s, 18.60, 2.150, 39.99}}},
        {"the quantity column before the price",
         {u"ITEM   QTY   U/PRICE   AMOUNT"_s, u"DIESEL   18.60   2.150   39.99"_s, u"TOTAL   39.99"_s},
         blockTotal(39.99),
         {{u"DIESEL"_s, 18.60, 2.150, 39.99}}},
    };
    // In both DIESEL cases 2.150 × 18.60 = 39.99, so either column could be the price; both orders
    // must give quantity 18.60 and unit price 2.150.
    expectBlockCases(cases);
}

TEST(ItemBlock, PrintedRowsStay)
{
    // Lines shared by four cases: 8.50 + 6.40 = 14.90, the total. The summary row below splits
    // that same 14.90 into 14.06 net and 0.84 tax, so no line after the two items may add a row.
    const QStringList taxSummary = {u"KEDAI HARDWARE JAYA"_s, u"PAINT BRUSH 2IN   8.50"_s,
                                    u"WOOD GLUE 250ML   6.40"_s};
    // Worked: the four named rows sum to 80.20 against a total of 40.10, which the first three
    // alone make (21.90 + 12.40 + 5.80), yet all four are expected. The header repeated before
    // ERASER SOFT adds no row and does not end the items: 6 + 4 + 5 = 15.00.
    const QList<BlockCase> cases = {
        // The total misread as what the first three rows come to: the fourth
        // row stays and the difference is left to show.
        {"four named rows under a misread total",
         {u"KEDAI RUNCIT MAJU"_s, u"DESCRIPTION   QTY   AMOUNT"_s, u"BERAS WANGI 5KG   1   21.90"_s,
          u"MINYAK SAWIT 2KG   1   12.40"_s, u"GULA PASIR 1KG   1   5.80"_s,
          u"TEPUNG GANDUM 1KG   1   40.10"_s, u"TOTAL   40.10"_s},
         blockTotal(40.10),
         {{u"BERAS WANGI 5KG"_s, 1, 21.90, 21.90},
          {u"MINYAK SAWIT 2KG"_s, 1, 12.40, 12.40},
          {u"GULA PASIR 1KG"_s, 1, 5.80, 5.80},
          {u"TEPUNG GANDUM 1KG"_s, 1, 40.10, 40.10}}},
        {"a column header repeated under the items, as on a second page",
         {u"KEDAI BUKU"_s, u"DESCRIPTION   QTY   PRICE   AMOUNT"_s, u"EXERCISE BOOK   2   3.00   6.00"_s,
          u"COLOUR PENCIL   1   4.00   4.00"_s, u"DESCRIPTION   QTY   PRICE   AMOUNT"_s,
          u"ERASER SOFT   1   5.00   5.00"_s, u"TOTAL   15.00"_s},
         blockTotal(15.00),
         {{u"EXERCISE BOOK"_s, 2, 3, 6}, {u"COLOUR PENCIL"_s, 1, 4, 4}, {u"ERASER SOFT"_s, 1, 5, 5}}},
        {"a price header under the items, a tax summary below it",
         taxSummary + QStringList{u"ITEM   U/P   RM"_s, u"SR   6   14.06   0.84   14.90"_s},
         blockTotal(14.90),
         {{u"PAINT BRUSH 2IN"_s, 1, 8.50, 8.50}, {u"WOOD GLUE 250ML"_s, 1, 6.40, 6.40}}},
        {"a tax summary's header under the items",
         taxSummary + QStringList{u"Code   %   Net   GST   Total"_s, u"SR   6   14.06   0.84   14.90"_s},
         blockTotal(14.90),
         {{u"PAINT BRUSH 2IN"_s, 1, 8.50, 8.50}, {u"WOOD GLUE 250ML"_s, 1, 6.40, 6.40}}},
        {"a total's label glued to its amount, a tax summary's header under it",
         taxSummary + QStringList{u"TOTAL14.90"_s, u"Code   %   Net   GST   Total"_s,
                                  u"SR   6   14.06   0.84   14.90"_s},
         blockTotal(14.90),
         {{u"PAINT BRUSH 2IN"_s, 1, 8.50, 8.50}, {u"WOOD GLUE 250ML"_s, 1, 6.40, 6.40}}},
        {"a total glued after the last row on its line, a tax summary's header under it",
         {u"KEDAI HARDWARE JAYA"_s, u"PAINT BRUSH 2IN   8.50"_s, u"WOOD GLUE 250ML   6.40   TOTAL   14.90"_s,
          u"Code   %   Net   GST   Total"_s, u"SR   6   14.06   0.84   14.90"_s},
         blockTotal(14.90),
         {{u"PAINT BRUSH 2IN"_s, 1, 8.50, 8.50}, {u"WOOD GLUE 250ML"_s, 1, 6.40, 6.40}}},
        // A return's quantity under it, printed without the minus; the total
        // read as the last row's amount.
        {"a quantity line under its row, with another amount",
         {u"KOPITIAM ANGGERIK"_s, u"KUEH LAPIS   -9.00"_s, u"3 @ 3.00"_s, u"ROTI BAKAR   12.20"_s},
         blockTotal(12.20),
         {{u"KUEH LAPIS"_s, 3, -3.00, -9.00}, {u"ROTI BAKAR"_s, 1, 12.20, 12.20}}},
        {"a price on the name line, the quantity and amount below it",
         {u"KOPITIAM ANGGERIK"_s, u"KOPI O   4.50"_s, u"2 X 4.50   9.00"_s, u"ROTI BAKAR   3.20"_s,
          u"1 X 3.20   3.20"_s, u"TOTAL   12.20"_s},
         blockTotal(12.20),
         {{u"KOPI O"_s, 2, 4.50, 9.00}, {u"ROTI BAKAR"_s, 1, 3.20, 3.20}}},
        {"a discount column of 0.00 after the price",
         {u"RESTORAN BUNGA RAYA"_s, u"ITEM   QTY   PRICE   DISC"_s, u"NASI GORENG   1   28.00   0.00"_s,
          u"IKAN BAKAR   2   15.00   0.00"_s, u"SAYUR CAMPUR   1   9.00   0.00"_s,
          u"TEH O AIS   4   2.50   0.00"_s, u"TOTAL   77.00"_s},
         blockTotal(77.00),
         {{u"NASI GORENG"_s, 1, 28, 28},
          {u"IKAN BAKAR"_s, 2, 15, 30},
          {u"SAYUR CAMPUR"_s, 1, 9, 9},
          {u"TEH O AIS"_s, 4, 2.50, 10}}},
        {"two price columns, the unit price and the amount",
         {u"KEDAI MAKAN CERIA"_s, u"ITEM   PRICE   AMOUNT"_s, u"NASI AYAM   6.50   13.00"_s,
          u"TEH O AIS   1.80   1.80"_s, u"MEE SUP   7.20   21.60"_s, u"TOTAL   36.40"_s},
         blockTotal(36.40),
         {{u"NASI AYAM"_s, 2, 6.50, 13.00}, {u"TEH O AIS"_s, 1, 1.80, 1.80}, {u"MEE SUP"_s, 3, 7.20, 21.60}}},
    };
    // For the cases above: KUEH LAPIS takes 3 from the line below, and −9.00 / 3 = −3.00 is its
    // price. KOPI O's 4.50 on its name line is the unit price of 2 × 4.50 = 9.00, and 9.00 + 3.20
    // = 12.20. The DISC column's 0.00 is no amount, so 28 + 30 + 9 + 10 = 77.00. With two price
    // columns the quantity is derived: 13.00 / 6.50 = 2. Below, KEROPOK at 3.00 would make 31.00
    // against 28.00.
    expectBlockCases(cases);
    // A free item stays free when the figures say so.
    expectBlockCases(
        {{"a free item under its 0.00 column",
          {u"RESTORAN BUNGA RAYA"_s, u"ITEM   QTY   PRICE   DISC"_s, u"NASI GORENG   1   28.00   0.00"_s,
           u"KEROPOK   1   3.00   0.00"_s, u"TOTAL   28.00"_s},
          blockTotal(28.00),
          {{u"NASI GORENG"_s, 1, 28, 28}, {u"KEROPOK"_s, 1, 0, 0}}}});
}

TEST(ItemBlock, TraceSaysWhyEachLineWent)
{
    const QStringList lines = {u"KEDAI RUNCIT MAJU"_s,
                               u"DESCRIPTION   QTY   PRICE   AMOUNT"_s,
                               u"BERAS WANGI 5KG   1   21.90   21.90"_s,
                               u"- free delivery"_s,
                               u"GULA PASIR 1KG   2   2.90   5.80"_s,
                               u"5.80"_s,
                               u"SERVICE TAX PAYABLE   1.66"_s,
                               u"TOTAL   27.70"_s,
                               u"THANK YOU"_s};
    // The trace passed by pointer must get one entry per input line, an addsUp flag and a
    // describe() list, as the checks below require.
    ItemTrace trace;
    const ItemBlockReading read = readItemBlock(lines, blockTotal(27.70), &trace);
    // The record changes nothing.
    const ItemBlockReading plain = readItemBlock(lines, blockTotal(27.70));
    // The sizes are asserted first, so the loop below never indexes past either list.
    ASSERT_EQ(read.rows.size(), plain.rows.size());
    for (qsizetype i = 0; i < read.rows.size(); ++i)
        EXPECT_EQ(read.rows[i].description, plain.rows[i].description);
    ASSERT_EQ(trace.lines.size(), lines.size());
    // 21.90 + 5.80 = 27.70, the total, so the reading must report that it adds up; the 1.66 tax
    // line is a figure, not an item.
    EXPECT_TRUE(trace.addsUp);
    using Role = ItemTrace::Role;
    // Expected role per line: the shop name and the closing thanks are other, the dashed line is a
    // note, and the bare 5.80 that repeats the second amount is left out.
    const QList<Role> roles = {Role::other,   Role::header, Role::item,   Role::note, Role::item,
                               Role::leftOut, Role::figure, Role::figure, Role::other};
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(trace.lines[i].role, roles[i])
            << lines[i].toStdString() << ": " << trace.lines[i].rule.toStdString();
    // The row that went says why: nothing named it and the figures did not need it.
    EXPECT_TRUE(trace.lines[5].rule.contains(u"nothing names it"_s)) << trace.lines[5].rule.toStdString();
    EXPECT_TRUE(trace.lines[5].rule.contains(u"the figures leave it out"_s))
        << trace.lines[5].rule.toStdString();
    // The note stands under the first item row, BERAS WANGI, and its rule must name row 1.
    EXPECT_TRUE(trace.lines[3].rule.contains(u"row 1"_s)) << trace.lines[3].rule.toStdString();
    // One printed line per line read, each with its text.
    const QStringList described = trace.describe();
    ASSERT_EQ(described.size(), lines.size());
    EXPECT_TRUE(described[5].contains(u"left out"_s) && described[5].contains(u"5.80"_s))
        << described[5].toStdString();
}

TEST(ItemBlock, ColumnsOfOneRow)
{
    // Expected columns of one line; name is an empty QString where the line carries no name before
    // its figures.
    struct Case {
        const char *line;
        double quantity, unitPrice, amount;
        // Compared as is with ItemColumns::priced.
        bool priced;
        QString name;
    };
    // Worked: JUG SANGRIA prints only 64.60, so its unit price is 64.60 / 2 = 32.30. ROUNDING
    // ADJ's bracketed (0.02) reads as −0.02. MD keeps −1.50 as both price and amount. C0CONUT,
    // with a zero in it, is read back as COCONUT. "540" becomes 5.40 because 4 × 1.35 = 5.40.
    const QList<Case> cases = {
        {"WHITE LOAF 2.40   3   0 0   3   7.20", 3, 2.40, 7.20, true, u"WHITE LOAF"_s},
        {"6.00 BOX X   12.50   75.00   SR", 6, 12.5, 75, true, QString()},
        {"2 PC *   3.500   0.00   7.00", 2, 3.5, 7, true, QString()},
        {"0031207 U   3X6.00   18.00 S", 3, 6, 18, true, QString()},
        {"RM 4.10   1   0.00   RM4.10 SR", 1, 4.1, 4.1, true, QString()},
        {"204517386 100 CHEWS 50G   2.36 S", 1, 2.36, 2.36, false, u"100 CHEWS 50G"_s},
        {"2 JUG SANGRIA 1+1   SR   64.60", 2, 32.3, 64.6, false, u"JUG SANGRIA 1+1"_s},
        {"MD   2.10   -1.50", 1, -1.5, -1.5, false, u"MD"_s},
        {"ROUNDING ADJ   (0.02)", 1, -0.02, -0.02, false, u"ROUNDING ADJ"_s},
        {"C0CONUT BUN   2   1.10   2.20", 2, 1.1, 2.2, true, u"COCONUT BUN"_s},
        // Decimal points recognition lost: the amount a blank splits, the
        // amount in cents that quantity and price come to.
        {"(K11) STEAMED FISH 2.0   9.50   19 00", 2, 9.5, 19, true, u"STEAMED FISH"_s},
        {"2817   4   1.35   540   SR", 4, 1.35, 5.40, true, QString()},
    };
    for (const Case &c : cases) {
        const std::optional<ItemColumns> cols = readItemColumns(QString::fromUtf8(c.line));
        // ASSERT ends the test at the first line that yields no columns, so the dereferences below
        // never touch an empty optional.
        ASSERT_TRUE(cols) << c.line;
        // A tolerance of 1e-9 is used because derived values such as 64.60 / 2 are computed
        // doubles.
        EXPECT_NEAR(cols->quantity, c.quantity, 1e-9) << c.line;
        EXPECT_NEAR(cols->unitPrice, c.unitPrice, 1e-9) << c.line;
        EXPECT_NEAR(cols->amount, c.amount, 1e-9) << c.line;
        EXPECT_EQ(cols->priced, c.priced) << c.line;
        EXPECT_EQ(cols->name, c.name) << c.line;
    }
    // A date, a phone number, a labelled barcode and plain text hold no row, so each must give
    // std::nullopt.
    for (const char *line : {"DATE: 25.12.2018", "TEL: 03-7781 2299", "BARCODE: 20456781", "THANK YOU"})
        EXPECT_FALSE(readItemColumns(QString::fromUtf8(line))) << line;
}

TEST(ItemBlock, ColumnHeadersInTheRegionsLanguages)
{
    // Each header starts the items below it; with two price columns it says
    // which comes first.
    struct Case {
        const char *header;
        // Which of the two small number columns the header puts first; it is unknown where the
        // header does not tell, as for the French one.
        ColumnOrder order;
    };
    const QList<Case> cases = {
        {"Artikel   Menge   Einzelpreis   Betrag", ColumnOrder::quantityFirst},
        {"Bezeichnung   Preis   Anzahl   Summe", ColumnOrder::priceFirst},
        {"Désignation   Qté   P.U.   Montant", ColumnOrder::unknown},
        {"Descripción   Cant.   Precio   Importe", ColumnOrder::quantityFirst},
        {"Descrizione   Prezzo   Qtà   Importo", ColumnOrder::priceFirst},
        {"Omschrijving   Aantal   Prijs   Bedrag", ColumnOrder::quantityFirst},
        {"Benämning   Pris   Antal   Belopp", ColumnOrder::priceFirst},
        {"Nazwa   Ilość   Cena   Wartość", ColumnOrder::quantityFirst},
        {"Ürün   Fiyat   Miktar   Tutar", ColumnOrder::priceFirst},
        {"Nama Barang   Harga   Qty   Jumlah", ColumnOrder::priceFirst},
        {"品名   単価   数量   金額", ColumnOrder::priceFirst},
        {"品名単価数量金額", ColumnOrder::priceFirst},
        {"상품명   수량   단가   금액", ColumnOrder::quantityFirst},
        {"品名   单价   数量   金额", ColumnOrder::priceFirst},
        {"Description   Qty   Rate   Amount", ColumnOrder::quantityFirst},
    };
    for (const Case &c : cases) {
        // The same rows sit under every header: 3 × 120 = 360, and 360 + 250 = 610 is the total.
        const QStringList lines = {u"SHOP"_s, QString::fromUtf8(c.header), u"THING ONE   3   120   360"_s,
                                   u"THING TWO   250   250"_s, u"TOTAL   610"_s};
        ItemTrace trace;
        readItemBlock(lines, blockTotal(610), &trace);
        // Only the header's role is checked here, for every language, including the Japanese
        // header printed without blanks.
        EXPECT_EQ(trace.lines[1].role, ItemTrace::Role::header) << c.header;
    }
    // Whole amounts whose two columns multiply either way round: the header's order decides.
    for (const Case &c : cases) {
        // A header of unknown order gives no column order to build the row in, so it is skipped.
        if (c.order == ColumnOrder::unknown)
            continue;
        // The row's columns follow the header's order; since 3 × 120 = 120 × 3 = 360, only the
        // header can tell which number is the quantity.
        const QString row = c.order == ColumnOrder::priceFirst ? u"THING ONE   120   3   360"_s
                                                               : u"THING ONE   3   120   360"_s;
        const QList<ParsedLineItem> got = blockItems(
            {u"SHOP"_s, QString::fromUtf8(c.header), row, u"THING TWO   250   250"_s, u"TOTAL   610"_s},
            blockTotal(610));
        // Guards got.first() below.
        ASSERT_FALSE(got.isEmpty()) << c.header;
        EXPECT_EQ(got.first().quantity, 3) << c.header;
        EXPECT_EQ(got.first().unitPrice, 120) << c.header;
    }
}

TEST(ItemBlock, QuantityLinesGoToTheRowTheirProductIs)
{
    // Worked: 2 x 0,99 = 1,98 matches Yoghurt below it, not Melk's 1,19 above, and 1,19 + 1,98 +
    // 4,50 = 7,67. In the second case 3 × 0.50 and 2 × 0.75 both make 1.50, so each quantity line
    // fits either neighbour, and each is expected on the row below it. In the third, 2 @ 2.50 =
    // 5.00 is ESPRESSO's amount, not MUFFIN's 3.20.
    const QList<BlockCase> cases = {
        {"the quantity printed above its row",
         {u"BAKKERIJ DE ROOS"_s, u"Melk halfvol   1,19"_s, u"2 x 0,99"_s, u"Yoghurt naturel   1,98"_s,
          u"Kaas jong   4,50"_s, u"TOTAAL   7,67"_s},
         blockTotal(7.67),
         {{u"Melk halfvol"_s, 1, 1.19, 1.19},
          {u"Yoghurt naturel"_s, 2, 0.99, 1.98},
          {u"Kaas jong"_s, 1, 4.50, 4.50}}},
        {"every quantity above its row, one fitting both rows",
         {u"MARKTHALLE"_s, u"3 x 0,50"_s, u"Broetchen   1,50"_s, u"Brezel   1,50"_s, u"2 x 0,75"_s,
          u"Croissant   1,50"_s, u"SUMME   4,50"_s},
         blockTotal(4.50),
         {{u"Broetchen"_s, 3, 0.50, 1.50}, {u"Brezel"_s, 1, 1.50, 1.50}, {u"Croissant"_s, 2, 0.75, 1.50}}},
        {"the quantity printed below its row, the row below costing something else",
         {u"CAFE LUNA"_s, u"ESPRESSO   5.00"_s, u"2 @ 2.50"_s, u"MUFFIN   3.20"_s, u"TOTAL   8.20"_s},
         blockTotal(8.20),
         {{u"ESPRESSO"_s, 2, 2.50, 5.00}, {u"MUFFIN"_s, 1, 3.20, 3.20}}},
    };
    expectBlockCases(cases);
}

TEST(ItemBlock, HeadingsAndWrappedNamesKeepEachNameWithItsRow)
{
    // Worked: headings such as FRUTAS Y VERDURAS, the starred and dashed German ones and the
    // Japanese category lines carry no price and are joined to no name; 0,95 + 2,40 + 1,80 + 0,60
    // = 5,75. AGUA 1,5L keeps its volume in its name. In the coded case the names stand below
    // their code rows, so FRISCHE AUS DER REGION above the first code is dropped, and 2,49 + 1,99
    // + 0,89 = 5,37.
    const QList<BlockCase> cases = {
        {"Spanish department headings between named rows",
         {u"MERCADO CENTRAL"_s, u"LECHE ENTERA   0,95"_s, u"FRUTAS Y VERDURAS"_s, u"MANZANAS   2,40"_s,
          u"PLATANOS   1,80"_s, u"BEBIDAS"_s, u"AGUA 1,5L   0,60"_s, u"TOTAL   5,75"_s},
         blockTotal(5.75),
         {{u"LECHE ENTERA"_s, 1, 0.95, 0.95},
          {u"MANZANAS"_s, 1, 2.40, 2.40},
          {u"PLATANOS"_s, 1, 1.80, 1.80},
          {u"AGUA 1,5L"_s, 1, 0.60, 0.60}}},
        {"German headings in marks, names above their prices",
         {u"FRISCHMARKT"_s, u"Birnen"_s, u"1,99"_s, u"** Molkerei **"_s, u"Butter"_s, u"2,29"_s,
          u"-- Getraenke --"_s, u"Apfelsaft"_s, u"1,49"_s, u"SUMME   5,77"_s},
         blockTotal(5.77),
         {{u"Birnen"_s, 1, 1.99, 1.99}, {u"Butter"_s, 1, 2.29, 2.29}, {u"Apfelsaft"_s, 1, 1.49, 1.49}}},
        {"Japanese headings",
         {u"スーパーあおば"_s, u"青果"_s, u"キャベツ   ¥198"_s, u"トマト   ¥298"_s, u"乳製品"_s,
          u"牛乳   ¥228"_s, u"合計   ¥724"_s},
         blockTotal(724),
         {{u"キャベツ"_s, 1, 198, 198}, {u"トマト"_s, 1, 298, 298}, {u"牛乳"_s, 1, 228, 228}}},
        {"names below their coded rows, one over two lines, a line of the shop above",
         {u"BIOMARKT LINDE"_s, u"FRISCHE AUS DER REGION"_s, u"4006381333931   2,49 A"_s,
          u"BIO VOLLMILCH 3,5%"_s, u"FETT 1L"_s, u"4001234567895   1,99 A"_s, u"BUTTER"_s,
          u"4009876543210   0,89 A"_s, u"JOGHURT"_s, u"SUMME   5,37"_s},
         blockTotal(5.37),
         {{u"BIO VOLLMILCH 3,5% FETT 1L"_s, 1, 2.49, 2.49, u"4006381333931"_s},
          {u"BUTTER"_s, 1, 1.99, 1.99, u"4001234567895"_s},
          {u"JOGHURT"_s, 1, 0.89, 0.89, u"4009876543210"_s}}},
        {"a name whose first part stands above its priced line",
         {u"MERCATO VERDE"_s, u"LATTE   1,20"_s, u"FORMAGGIO FRESCO DI"_s, u"CAPRA   4,90"_s,
          u"PANE   0,85"_s, u"TOTALE   6,95"_s},
         blockTotal(6.95),
         {{u"LATTE"_s, 1, 1.20, 1.20},
          {u"FORMAGGIO FRESCO DI CAPRA"_s, 1, 4.90, 4.90},
          {u"PANE"_s, 1, 0.85, 0.85}}},
        {"a name whose end stands below its priced line",
         {u"PIEKARNIA"_s, u"CHLEB ZYTNI NA ZAKWASIE   8,50"_s, u"WIELOZIARNISTY"_s, u"BULKA   0,90"_s,
          u"SUMA   9,40"_s},
         blockTotal(9.40),
         {{u"CHLEB ZYTNI NA ZAKWASIE WIELOZIARNISTY"_s, 1, 8.50, 8.50}, {u"BULKA"_s, 1, 0.90, 0.90}}},
    };
    expectBlockCases(cases);
}
