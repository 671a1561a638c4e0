// Whole receipts of the regions' own conventions, read through the quick
// parse to the items the ledger keeps; and receipts that once crashed,
// stalled or lost rows.
#include "ExpectedItems.h"
#include "common/ReceiptParsing.h"
#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/reading/items/ItemBlock.h"
#include "kestova/reading/items/ItemColumns.h"
#include "kestova/reading/items/LineItems.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace kestova;
using namespace kestova::ReceiptFieldMapper;

namespace {

// The items the ledger keeps of a receipt's text.
QList<ParsedLineItem> receiptItems(const QString &text, const QString &region)
{
    // Unlike the block tests, no figures are passed in: the whole text and a region code go
    // through test::parsedReceipt, and the result through sanitized and itemRowsOf.
    return itemRowsOf(sanitized(test::parsedReceipt(text, region)).lineItems);
}

struct RegionReceipt {
    const char *what;
    // Country code handed to the parse along with the text.
    QString region;
    // The receipt's lines joined by '\n'.
    QString text;
    QList<ExpectedItem> items;
};

} // namespace

TEST(ItemReceipts, EachRegionsConventions)
{
    // More: IN comes to 280 + 180 + 240 = 700, the subtotal. In ID the points group thousands, so
    // 7000 + 15500 + 14900 = 37400. For the MY shops, 17.80 + 7.50 = 25.30; the restaurant's 19.00
    // / 2 gives a unit price of 9.50 within 26.00; the lower-case till gives 2.90 + 12.50 = 15.40.
    // The bakery sells 12 − 2 = 10 loaves, and 24.00 + 7.20 − 3.60 = 27.60.
    const QList<RegionReceipt> receipts = {
        {"a US big-box till: name, article number, flag, price, flag",
         u"US"_s,
         u"SUPERSTORE\n2150 MARKET ST\nSPRINGFIELD, IL 62704\nST# 1234 OP# 005612 TE# 07 TR# 08813\n"
         "GV 2% MILK   007874206111 F   2.98 N\nBANANAS   000000004011 F   0.59 N\n"
         "PAPER TOWELS   003700087654   15.97 X\nSUBTOTAL   19.54\nTAX 1   6.250 %   1.00\nTOTAL   20.54\n"
         "VISA TEND   20.54\nCHANGE DUE   0.00\n# ITEMS SOLD 3"_s,
         {{u"GV 2% MILK"_s, 1, 2.98, 2.98, u"007874206111"_s},
          {u"BANANAS"_s, 1, 0.59, 0.59, u"000000004011"_s},
          {u"PAPER TOWELS"_s, 1, 15.97, 15.97, u"003700087654"_s}}},
        {"a UK till: pounds, a multi-buy under its name, a balance",
         u"GB"_s,
         u"GREENGROCER & CO\n12 HIGH STREET\nLONDON SW1A 1AA\nVAT NO 123 4567 89\n"
         "SEMI SKIMMED MILK 2.27L   £1.55\nFREE RANGE EGGS 6PK   £2.10\nTINNED TOMATOES\n2 @ £0.85   £1.70\n"
         "BAG FOR LIFE   £0.10\nBALANCE DUE   £5.45\nCARD   £5.45\nCHANGE   £0.00"_s,
         {{u"SEMI SKIMMED MILK 2.27L"_s, 1, 1.55, 1.55},
          {u"FREE RANGE EGGS 6PK"_s, 1, 2.10, 2.10},
          {u"TINNED TOMATOES"_s, 2, 0.85, 1.70},
          {u"BAG FOR LIFE"_s, 1, 0.10, 0.10}}},
        {"decimal commas, VAT letters, a weighed item and a deposit",
         u"DE"_s,
         u"FRISCHMARKT GMBH\nHauptstr. 5\n10115 Berlin\nMilch 1,5% 1L   0,99 A\nVollkornbrot   2,49 A\n"
         "Äpfel lose\n0,535 kg x 2,99 EUR/kg   1,60 A\nSpülmittel   1,85 B\nPfand   2 x 0,25   0,50 B\n"
         "Summe EUR   7,43\nBar   10,00\nRückgeld   2,57\nMwSt   Netto   Steuer   Brutto\n"
         "A 7%   4,75   0,33   5,08"_s,
         {{u"Milch 1,5% 1L"_s, 1, 0.99, 0.99},
          {u"Vollkornbrot"_s, 1, 2.49, 2.49},
          {u"Äpfel lose"_s, 0.535, 2.99, 1.60},
          {u"Spülmittel"_s, 1, 1.85, 1.85},
          {u"Pfand"_s, 2, 0.25, 0.50}}},
        {"yen without decimals, a count with its counter word",
         u"JP"_s,
         u"ファミリーストア 新宿店\n2024年5月1日 12:34\nおにぎり 鮭   ¥150\nお茶 500ml   ¥130\n"
         "サンドイッチ   ¥298\nからあげ 2個 ×¥120   ¥240\n合計   ¥818\n(内消費税等 8%   ¥60)\n"
         "お預り   ¥1,000\nお釣り   ¥182"_s,
         {{u"おにぎり 鮭"_s, 1, 150, 150},
          {u"お茶 500ml"_s, 1, 130, 130},
          {u"サンドイッチ"_s, 1, 298, 298},
          {u"からあげ"_s, 2, 120, 240}}},
        {"rupees marked ₹, a header, central and state tax",
         u"IN"_s,
         u"SPICE GARDEN RESTAURANT\nGSTIN: 29ABCDE1234F1Z5\nBill No: 1045   Date: 12/03/2024\n"
         "Item   Qty   Rate   Amount\nPaneer Tikka   1   ₹280.00   ₹280.00\nButter Naan   4   ₹45.00   "
         "₹180.00\n"
         "Dal Makhani   1   ₹240.00   ₹240.00\nSub Total   ₹700.00\nCGST 2.5%   ₹17.50\nSGST 2.5%   ₹17.50\n"
         "Round Off   ₹0.00\nGrand Total   ₹735.00"_s,
         {{u"Paneer Tikka"_s, 1, 280, 280}, {u"Butter Naan"_s, 4, 45, 180}, {u"Dal Makhani"_s, 1, 240, 240}}},
        {"rupiah in whole units grouped by points",
         u"ID"_s,
         u"MINIMARKET SEJAHTERA\nJL. SUDIRMAN NO. 10\nKASIR: ANI\nAQUA 600ML   2   3.500   7.000\n"
         "INDOMIE GORENG   5   3.100   15.500\nROTI TAWAR   1   14.900   14.900\nTOTAL ITEM 8   37.400\n"
         "TUNAI   50.000\nKEMBALI   12.600"_s,
         {{u"AQUA 600ML"_s, 2, 3500, 7000},
          {u"INDOMIE GORENG"_s, 5, 3100, 15500},
          {u"ROTI TAWAR"_s, 1, 14900, 14900}}},
        {"a Malaysian hardware shop: names above their coded rows, stock codes between",
         u"MY"_s,
         u"KEDAI PERKAKAS JAYA SDN BHD\n(CO.REG 123456-A)\n* TAX INVOICE *\nPAINT ROLLER 9IN   *S\nPR09 - "
         u"12/48\n"
         "9557001234567   2 X 8.90   17.80\nMASKING TAPE 24MM   *S\nMT24 - 6/144\n9557007654321   3 X 2.50   "
         "7.50\n"
         "ITEM(S) : 2   QTY(S) : 5\nTOTAL INCL. GST   RM 25.30\nCASH   RM 30.00\nCHANGE   RM 4.70"_s,
         {{u"PAINT ROLLER 9IN"_s, 2, 8.90, 17.80, u"9557001234567"_s},
          {u"MASKING TAPE 24MM"_s, 3, 2.50, 7.50, u"9557007654321"_s}}},
        {"a Malaysian restaurant: quantities first, a service charge and tax after the subtotal",
         u"MY"_s,
         u"RESTORAN SELERA KAMPUNG\nTABLE 7   PAX 3\nQTY DESCRIPTION   AMOUNT\n2   NASI GORENG KAMPUNG   "
         u"19.00\n"
         "1   TEH TARIK   3.20\n1   MILO AIS   3.80\n4 SUB TOTAL   26.00\nSVC CHG 10%   2.60\nGST 6%   1.72\n"
         "ROUNDING ADJ   -0.02\nGRAND TOTAL   30.30\nCASH   50.00\nCHANGE   19.70"_s,
         {{u"NASI GORENG KAMPUNG"_s, 2, 9.50, 19.00},
          {u"TEH TARIK"_s, 1, 3.20, 3.20},
          {u"MILO AIS"_s, 1, 3.80, 3.80}}},
        {"a till whose text came out in lower case",
         u"MY"_s,
         u"kedai runcit maju\ngula pasir 1kg   rm2.90 sr\nmilo 400g   rm12.50 sr\n@2 x rm 6.25\n"
         "total incl. gst   rm15.40\ncash   rm20.00\nchange   rm4.60"_s,
         {{u"gula pasir 1kg"_s, 1, 2.90, 2.90}, {u"milo 400g"_s, 2, 6.25, 12.50}}},
        {"a bakery's delivery sheet: issued, exchanged, sold, and a return",
         u"MY"_s,
         u"ROTI SEGAR BAKERY SDN BHD\nDELIVERY ORDER\nDESCRIPTION U.P ISS EXC SOLD AMT(RM)\n"
         "BUTTER LOAF 2.40   12   2   10   24.00\nKAYA BUN   0.90   8   0   8   7.20\nCHOC ROLL   1.20   0   "
         "3   -3   -3.60\n"
         "TOTAL PAYABLE:   27.60"_s,
         {{u"BUTTER LOAF"_s, 10, 2.40, 24.00},
          {u"KAYA BUN"_s, 8, 0.90, 7.20},
          {u"CHOC ROLL"_s, -3, 1.20, -3.60}}},
    };
    // Each receipt is parsed with its own region; tenders, change, tax lines and the German tax
    // table give no rows.
    for (const RegionReceipt &r : receipts)
        expectItems(receiptItems(r.text, r.region), r.items, r.what);
}

TEST(ItemReceipts, TheRestaurantBillKeepsItsChargeAndItsRate)
{
    // The Malaysian restaurant above: its charge is a line of the invoice of
    // its own, the tax is the 6 % printed on the charged subtotal, and the
    // rounding is no tax.
    const QString text =
        u"RESTORAN SELERA KAMPUNG\nTABLE 7   PAX 3\nQTY DESCRIPTION   AMOUNT\n2   NASI GORENG KAMPUNG   "
        u"19.00\n1   TEH TARIK   3.20\n1   MILO AIS   3.80\n4 SUB TOTAL   26.00\nSVC CHG 10%   2.60\n"
        u"GST 6%   1.72\nROUNDING ADJ   -0.02\nGRAND TOTAL   30.30\nCASH   50.00\nCHANGE   19.70"_s;
    // test::invoiceOfText gives the parse's figures, the invoice lines as strings and a tax rate
    // for the same text.
    const test::ReadInvoice invoice = test::invoiceOfText(text);
    // The figures are compared exactly, since each is expected as printed rather than computed.
    EXPECT_EQ(invoice.parse.serviceCharge, 2.60);
    EXPECT_EQ(invoice.parse.subtotal, 26.00);
    EXPECT_EQ(invoice.parse.taxAmount, 1.72);
    EXPECT_EQ(invoice.parse.amount, 30.30);
    // Items print as quantity x unit price and name, in receipt order, with the charge and the
    // rounding as quantity-one lines after them and the tax absent from the lines.
    EXPECT_EQ(
        invoice.lines.join(u" | "_s).toStdString(),
        "2 x 9.50 NASI GORENG KAMPUNG | 1 x 3.20 TEH TARIK | 1 x 3.80 MILO AIS | 1 x 2.60 Service charge | "
        "1 x -0.02 Rounding");
    // 26.00 + 2.60 = 28.60, and 1.72 / 28.60 ≈ 6.01 %, so the expected 6 is the printed rate, not
    // one worked out from the amounts.
    EXPECT_DOUBLE_EQ(invoice.rate, 6);
}

// isFigureRow gets bare labels without amounts: short forms such as TTL, AMT, TNDR and RNDG, the
// damaged "Oty", and tax or sum words of other languages. The second list holds names that begin
// with or contain those letters (TOTE, SUB, BAL, DISCO, CARD), so any matcher that accepts
// whatever starts with a short form fails here.
TEST(ItemReceipts, FigureLabelsByWhatTheyAreInTheirShortForms)
{
    // Each line names a figure, however short or damaged its label: none is an item.
    for (const char *label :
         {"TTL QTY",      "T.QTY",     "GROSS AMT", "NETT AMT",      "TOT AMT", "S/TOTAL",    "SUBTTL",
          "NO. OF ITEMS", "TTL ITEMS", "AMT DUE",   "BAL DUE",       "CHG DUE", "TNDR",       "PYMT",
          "RNDG ADJ",     "DISC",      "SVC CHG",   "CASH TENDERED", "Oty",     "GRANDTOTAL", "MwSt 19%",
          "TVA 20%",      "IVA 21%",   "Summe",     "合計",          "小計"})
        EXPECT_TRUE(isFigureRow(QString::fromUtf8(label))) << label;
    // Names that hold such a word, or that look like a short form, stay items.
    for (const char *name : {"TOTE BAG", "SUB ROLL", "BALM LIP", "CHANGING MAT", "DISCO BALL", "TABLE SALT",
                             "CARD HOLDER", "Cash box", "Service kit", "PAN", "GRN TEA"})
        EXPECT_FALSE(isFigureRow(QString::fromUtf8(name))) << name;
}

// Worked: BINDER CLIP 32MM joins BLACK 12'S over two lines, 2 × 4.50 = 9.00, and 9.00 + 3.90 =
// 12.90. SALE ITEM and TABLE SALT 1KG are names because coded rows follow them. CASHIER SITI and 2
// ITEMS add nothing, since 2.90 + 11.50 = 14.40. "7 45" reads 7.45 because 4.50 + 7.45 = 11.95.
TEST(ItemReceipts, NamesAsPrinted)
{
    // In the later cases the row numbers and the SR*, ZR* and SR: marks leave the names. The PCS
    // line takes the name above it, 10 × 0.50 = 5.00, and 2.60 + 13.50 + 5.00 = 21.10. SST 6% and
    // GST @ 6% are cut from names wherever they stand, and 12.00 + 2.40 + 9.00 = 23.40, the
    // subtotal.
    const QList<RegionReceipt> receipts = {
        {"a name over two lines above the first item, no column header",
         u"MY"_s,
         u"KEDAI BUKU ILMU\nDATE: 01/02/2018\nBINDER CLIP 32MM\nBLACK 12'S\n2 X 4.50   9.00\nCORRECTION "
         u"TAPE\n"
         "PINK 6M\n1 X 3.90   3.90\nTOTAL   12.90"_s,
         {{u"BINDER CLIP 32MM BLACK 12'S"_s, 2, 4.50, 9.00}, {u"CORRECTION TAPE PINK 6M"_s, 1, 3.90, 3.90}}},
        {"\"SALE ITEM\" and \"TABLE SALT\" printed above coded rows",
         u"MY"_s,
         u"PASAR MINI\nINVOICE NO: 5521\nSALE ITEM\n9551000000012   1 X 2.00   2.00\nTABLE SALT 1KG\n"
         "9551000000029   1 X 1.50   1.50\nTOTAL   3.50"_s,
         {{u"SALE ITEM"_s, 1, 2.00, 2.00}, {u"TABLE SALT 1KG"_s, 1, 1.50, 1.50}}},
        {"a cashier's and a count line between the last item and the total",
         u"MY"_s,
         u"KEDAI RUNCIT\nDESCRIPTION   QTY   PRICE   AMOUNT\nGULA PASIR 1KG   1   2.90   2.90\n"
         "MINYAK MASAK   1   11.50   11.50\nCASHIER SITI\n2 ITEMS\nTOTAL   14.40"_s,
         {{u"GULA PASIR 1KG"_s, 1, 2.90, 2.90}, {u"MINYAK MASAK"_s, 1, 11.50, 11.50}}},
        {"a name without a run of three letters, a price whose point was lost",
         u"MY"_s,
         u"HARDWARE 88\nDESCRIPTION   AMOUNT\nH/W 3/4 10'S   4.50\nWOOD GLUE   7 45\nTOTAL   11.95"_s,
         {{u"H/W 3/4 10'S"_s, 1, 4.50, 4.50}, {u"WOOD GLUE"_s, 1, 7.45, 7.45}}},
        {"a row number and tax mark before the name, a unit printed as the row's name",
         u"MY"_s,
         u"TOKO JAYA\nNO ITEM   QTY   AMOUNT\n1 SR* TEPUNG GANDUM   2.60\n2 ZR* RICE BAG 5KG   13.50\n"
         "STAINLESS BOLT M8\nPCS   10   0.50   5.00\nTOTAL   21.10"_s,
         {{u"TEPUNG GANDUM"_s, 1, 2.60, 2.60},
          {u"RICE BAG 5KG"_s, 1, 13.50, 13.50},
          {u"STAINLESS BOLT M8"_s, 10, 0.50, 5.00}}},
        {"names carrying a tax's mark, above their row, before and after the price",
         u"MY"_s,
         u"RESTORAN BUNGA RAYA\nMEE GORENG SST 6%\n1   12.00   12.00\nTEH O AIS   2.40   SST 6%\n"
         "NASI AYAM GST @ 6%   9.00\nSUBTOTAL   23.40\nSST 6%   1.40\nTOTAL   24.80"_s,
         {{u"MEE GORENG"_s, 1, 12.00, 12.00},
          {u"TEH O AIS"_s, 1, 2.40, 2.40},
          {u"NASI AYAM"_s, 1, 9.00, 9.00}}},
        {"names led by a tax code with a colon and an article code",
         u"MY"_s,
         u"KEDAI PERKAKAS\nSR: 9556001234567 PAINT ROLLER\n2 X 8.90   17.80\nSR: 9556007654321 MASKING TAPE\n"
         "1 X 2.50   2.50\nTOTAL   20.30"_s,
         {{u"PAINT ROLLER"_s, 2, 8.90, 17.80, u"9556001234567"_s},
          {u"MASKING TAPE"_s, 1, 2.50, 2.50, u"9556007654321"_s}}},
    };
    for (const RegionReceipt &r : receipts)
        expectItems(receiptItems(r.text, r.region), r.items, r.what);
}

TEST(ItemReceipts, EveryPrintedRowStaysWhatTheFiguresSay)
{
    // Calls mapLineItems and itemRowsOf without sanitized; both figures are optional, so a case
    // can leave either unset.
    const auto block = [](const QStringList &lines, std::optional<double> subtotal,
                          std::optional<double> total) {
        ItemSums sums;
        sums.subtotal = subtotal;
        sums.total = total;
        return itemRowsOf(mapLineItems(lines, sums));
    };
    // A total misread (50.00 where 60.00 was printed): the rows stand, and
    // the difference is left for the invoice to show.
    const QStringList misread = {u"KEDAI RUNCIT"_s, u"DESCRIPTION   QTY   PRICE   AMOUNT"_s,
                                 u"BERAS 5KG   1   50.00   50.00"_s, u"SUGAR 1KG   2   5.00   10.00"_s,
                                 u"TOTAL   50.00"_s};
    // BERAS alone equals the 50.00 total, yet SUGAR must stay as well.
    expectItems(block(misread, std::nullopt, 50.00),
                {{u"BERAS 5KG"_s, 1, 50, 50}, {u"SUGAR 1KG"_s, 2, 5, 10}}, "misread total");
    // Two items of one price under a total misread as one of them: both stand.
    const QStringList samePrice = {u"KEDAI RUNCIT"_s, u"COLA 330ML   2.30"_s, u"LEMON SODA 330ML   2.30"_s,
                                   u"TOTAL   2.30"_s};
    // Each row alone equals the 2.30 total; both are expected, making 4.60.
    expectItems(block(samePrice, std::nullopt, 2.30),
                {{u"COLA 330ML"_s, 1, 2.30, 2.30}, {u"LEMON SODA 330ML"_s, 1, 2.30, 2.30}}, "same price");
    // A receipt cut before its total, checked against a figure read elsewhere.
    const QStringList cut = {u"KEDAI RUNCIT"_s, u"BERAS 5KG   18.90"_s, u"SUGAR 1KG   2.90"_s,
                             u"COOKING OIL 2KG   11.50"_s};
    // No TOTAL line is printed; 18.90 given from outside equals BERAS alone, yet all three rows,
    // 33.30, are expected.
    expectItems(block(cut, std::nullopt, 18.90),
                {{u"BERAS 5KG"_s, 1, 18.90, 18.90},
                 {u"SUGAR 1KG"_s, 1, 2.90, 2.90},
                 {u"COOKING OIL 2KG"_s, 1, 11.50, 11.50}},
                "cut receipt");
    // Returns keep their sign however they are printed.
    const QStringList returns = {u"ROTI SEGAR"_s,
                                 u"DESCRIPTION   QTY   PRICE   AMOUNT"_s,
                                 u"BUTTER LOAF   5   2.40   12.00"_s,
                                 u"CHOC ROLL RETURN   -3   2.40   7.20"_s,
                                 u"KAYA BUN RETURN   1   0.90   0.90-"_s,
                                 u"CREAM PUFF RETURN   1   1.10   (1.10)"_s,
                                 u"TOTAL   2.80"_s};
    // The sign comes from a negative quantity, a trailing minus or brackets: −3 × 2.40 = −7.20
    // despite the printed 7.20, and 12.00 − 7.20 − 0.90 − 1.10 = 2.80.
    expectItems(block(returns, std::nullopt, 2.80),
                {{u"BUTTER LOAF"_s, 5, 2.40, 12.00},
                 {u"CHOC ROLL RETURN"_s, -3, 2.40, -7.20},
                 {u"KAYA BUN RETURN"_s, 1, -0.90, -0.90},
                 {u"CREAM PUFF RETURN"_s, 1, -1.10, -1.10}},
                "returns");
    // Twelve rows whose columns do not multiply and many plain rows, under
    // figures no reading reaches: every row as printed, found without trying
    // every combination.
    QStringList many = {u"HARDWARE SUPPLY"_s, u"DESCRIPTION   QTY   PRICE   AMOUNT"_s};
    // Twelve bolts named M4 to M15, priced 2.10 to 2.21, where 3 × price never gives the printed
    // 7.00.
    for (int i = 0; i < 12; ++i)
        many.append(u"BOLT M%1   3   2.%2   7.00"_s.arg(i + 4).arg(10 + i));
    // A thousand washers at 0.50 come to 500.00, far from either figure.
    for (int i = 0; i < 1000; ++i)
        many.append(u"WASHER SIZE %1   1   0.50   0.50"_s.arg(i));
    many.append(u"SUBTOTAL   1.23"_s);
    many.append(u"TOTAL   1.30"_s);
    // 12 + 1000 rows are expected, none from the two figure lines.
    EXPECT_EQ(block(many, 1.23, 1.30).size(), 1012);
}

TEST(ItemReceipts, LinesOfOneMarkEndNothing)
{
    // A text layer may hold a line of a hundred thousand marks, letters or digits.
    for (const QChar c : {u'@', u'x', u'7', u'*', u'-'}) {
        // A single line of 100000 copies of one character.
        const QString line(100000, c);
        // The check passes if no columns are read, or if the amount read stays at most 1e12.
        EXPECT_FALSE(readItemColumns(line).has_value() && readItemColumns(line)->amount > 1e12);
        // The whole parse must still find TOTAL 1.00 as the amount after that line.
        const ParsedReceipt parse = test::parsedReceipt(u"SHOP\n"_s + line + u"\nTOTAL 1.00\n"_s, u"MY"_s);
        EXPECT_EQ(parse.amount, 1.00) << QString(c).toStdString();
    }
}

// Worked: the British rows make 1.15 + 0.10 + 1.45 + 3.20 + 2.30 = 8.20 only with TAX FREE BAG and
// ROUNDING BRUSH. For the drugstore, 4.99 + 2.49 + 6.50 = 13.98, the subtotal, and 13.98 + 1.12 =
// 15.10. The Malaysian rows give 8.50 + 0.20 + 7.00 + 6.40 = 22.10.
TEST(ItemReceipts, AFigureWordHeadingANameIsARowWhenTheSumsSaySo)
{
    // Each receipt's rows come to its subtotal or total only with the row
    // whose name a figure's word heads; a label the rows above already come
    // to stays a figure.
    const QList<RegionReceipt> receipts = {
        {"a British corner shop: a tax-free bag and a brush among the rows",
         u"GB"_s,
         u"CORNER STORE\n12 HIGH STREET\nMILK 2PT   £1.15\nTAX FREE BAG   £0.10\nBREAD WHITE   £1.45\n"
         "ROUNDING BRUSH   £3.20\nAPPLES 6PK   £2.30\nTOTAL   £8.20\nCASH   £10.00\nCHANGE   £1.80"_s,
         {{u"MILK 2PT"_s, 1, 1.15, 1.15},
          {u"TAX FREE BAG"_s, 1, 0.10, 0.10},
          {u"BREAD WHITE"_s, 1, 1.45, 1.45},
          {u"ROUNDING BRUSH"_s, 1, 3.20, 3.20},
          {u"APPLES 6PK"_s, 1, 2.30, 2.30}}},
        {"a US drugstore: the tax on top of a subtotal the rows come to",
         u"US"_s,
         u"CITY DRUG\n455 ELM AVE\nDISCOUNT CARD HOLDER   4.99\nHAND SOAP   2.49\nROUNDING BRUSH   6.50\n"
         "SUBTOTAL   13.98\nSALES TAX 8%   1.12\nTOTAL   15.10\nVISA   15.10"_s,
         {{u"DISCOUNT CARD HOLDER"_s, 1, 4.99, 4.99},
          {u"HAND SOAP"_s, 1, 2.49, 2.49},
          {u"ROUNDING BRUSH"_s, 1, 6.50, 6.50}}},
        {"a Malaysian hardware shop with a column header and the tax in the prices",
         u"MY"_s,
         u"KEDAI PERKAKAS MAJU\nDESCRIPTION   QTY   AMOUNT\nPAINT BRUSH 2IN   1   8.50\n"
         "TAX FREE BAG   1   0.20\nDISCOUNT CARD HOLDER   1   7.00\nWOOD GLUE   1   6.40\nTOTAL   22.10\n"
         "CASH   50.00\nCHANGE   27.90"_s,
         {{u"PAINT BRUSH 2IN"_s, 1, 8.50, 8.50},
          {u"TAX FREE BAG"_s, 1, 0.20, 0.20},
          {u"DISCOUNT CARD HOLDER"_s, 1, 7.00, 7.00},
          {u"WOOD GLUE"_s, 1, 6.40, 6.40}}},
        {"an Irish pharmacy in euro, the brush the last row",
         u"IE"_s,
         u"LIFFEY PHARMACY\nSUNSCREEN SPF50   €12.99\nROUNDING BRUSH   €7.50\nTOTAL   €20.49\nCARD   €20.49"_s,
         {{u"SUNSCREEN SPF50"_s, 1, 12.99, 12.99}, {u"ROUNDING BRUSH"_s, 1, 7.50, 7.50}}},
        {"an Australian newsagent: the first row's name is headed by a figure word",
         u"AU"_s,
         u"HARBOUR NEWS\nTAX FREE BAG   0.15\nBIRTHDAY CARD   5.95\nTOTAL INCL GST   6.10\nEFTPOS   6.10"_s,
         {{u"TAX FREE BAG"_s, 1, 0.15, 0.15}, {u"BIRTHDAY CARD"_s, 1, 5.95, 5.95}}},
        {"a subtotal whose label carries a word of its own, the rows above it come to it",
         u"US"_s,
         u"HOME GOODS\nTOWEL SET   9.90\nSOAP DISH   4.50\nSUBTOTAL MERCHANDISE   14.40\nSALES TAX   1.15\n"
         "TOTAL   15.55\nCASH   20.00"_s,
         {{u"TOWEL SET"_s, 1, 9.90, 9.90}, {u"SOAP DISH"_s, 1, 4.50, 4.50}}},
    };
    // Worked: 12.99 + 7.50 = 20.49 and 0.15 + 5.95 = 6.10 need their figure-word rows, while 9.90
    // + 4.50 = 14.40 already reaches SUBTOTAL MERCHANDISE, so that line stays a figure before
    // 14.40 + 1.15 = 15.55.
    for (const RegionReceipt &r : receipts)
        expectItems(receiptItems(r.text, r.region), r.items, r.what);
}

// Worked: 4.32 + 1.20 = 5.52. "36ST" stays in its name, while "3 Stk" leaves the name and the
// quantity stays 1 at 1.20; "2 st" likewise leaves Brickor at 12.00. 39.90 + 12.00 = 51.90.
TEST(ItemReceipts, NumbersReadByWhatTheyAre)
{
    // Volumes and weights stay in names: 1.02 + 0.49 + 5.99 + 1.09 = 8.59, 0.60 + 6.40 = 7.00, and
    // 980 + 540 = 1520. The fuel receipts expect no rows at all, though 42.37 × 1.689 ≈ 71.56.
    const QList<RegionReceipt> receipts = {
        // A count with its unit, glued or apart, in the languages that print one.
        {"German counts: \"36ST\" is pieces, not a store's number",
         u"DE"_s,
         u"BAUMARKT NORD\nBirkenweg 7\n22083 Hamburg\nSchrauben M4 36ST   4,32 A\nDuebel 8mm 3 Stk   1,20 A\n"
         "SUMME   5,52\nBAR   10,00\nRUECKGELD   4,48"_s,
         {{u"Schrauben M4 36ST"_s, 1, 4.32, 4.32}, {u"Duebel 8mm"_s, 1, 1.20, 1.20}}},
        {"Swedish and Dutch counts in \"st\"",
         u"SE"_s,
         u"JÄRNHANDEL SÖDER\nSkruv 4x40 50st   39,90\nBrickor 2 st   12,00\nTOTALT   51,90\nKORT   51,90"_s,
         {{u"Skruv 4x40 50st"_s, 1, 39.90, 39.90}, {u"Brickor"_s, 1, 12.00, 12.00}}},
        // Volumes and weights with their unit are part of the name, never a price.
        {"German volumes and weights",
         u"DE"_s,
         u"GETRAENKE WELT\nCola 0,5l   1,02 A\nWasser 1,5 L   0,49 A\nKaffee 500g   5,99 A\nMehl 1.25kg   "
         u"1,09 A\n"
         "SUMME   8,59\nBAR   10,00\nRUECKGELD   1,41"_s,
         {{u"Cola 0,5l"_s, 1, 1.02, 1.02},
          {u"Wasser 1,5 L"_s, 1, 0.49, 0.49},
          {u"Kaffee 500g"_s, 1, 5.99, 5.99},
          {u"Mehl 1.25kg"_s, 1, 1.09, 1.09}}},
        {"a French volume apart from its number",
         u"FR"_s,
         u"EPICERIE DU COIN\nEAU MINERALE 1,5 L   0,60\nHUILE OLIVE 0,5l   6,40\nTOTAL   7,00\nCB   7,00"_s,
         {{u"EAU MINERALE 1,5 L"_s, 1, 0.60, 0.60}, {u"HUILE OLIVE 0,5l"_s, 1, 6.40, 6.40}}},
        {"a Japanese weight printed with yen prices",
         u"JP"_s,
         u"精肉店まるやま\n牛こま 500g\n¥980\n豚バラ 300g\n¥540\n合計   ¥1,520\nお預り   ¥2,000\nお釣り   ¥480"_s,
         {{u"牛こま 500g"_s, 1, 980, 980}, {u"豚バラ 300g"_s, 1, 540, 540}}},
        // A fuel line's litres are a quantity, not money.
        {"a British fuel receipt",
         u"GB"_s,
         u"RIVERSIDE FUEL\nPUMP 4 DIESEL\nLitres: 42.37\nPrice/L: 1.689\nTOTAL   £71.56\nCARD   £71.56"_s,
         {}},
        {"a German fuel receipt",
         u"DE"_s,
         u"TANKSTELLE SUED\nSaeule 4 Diesel\nLiter: 42,37\nPreis/l: 1,689\nSUMME   71,56\nKARTE   71,56"_s,
         {}},
        // A reduced rate's mark after a yen or won price keeps the row.
        {"Japanese reduced-rate marks after the prices",
         u"JP"_s,
         u"スーパーあおば\n牛乳   ¥198*\nパン   ¥248※\n洗剤   ¥398\nたまご 10個   ¥296軽\n合計   ¥1,140\n"
         "お預り   ¥2,000\nお釣り   ¥860"_s,
         {{u"牛乳"_s, 1, 198, 198},
          {u"パン"_s, 1, 248, 248},
          {u"洗剤"_s, 1, 398, 398},
          {u"たまご"_s, 1, 296, 296}}},
        {"Korean tax-free marks after won prices",
         u"KR"_s,
         u"행복마트\n생수 2L   ₩1,200*\n두부   ₩2,500*\n과자   ₩1,800\n합계   ₩5,500\n카드   ₩5,500"_s,
         {{u"생수 2L"_s, 1, 1200, 1200}, {u"두부"_s, 1, 2500, 2500}, {u"과자"_s, 1, 1800, 1800}}},
        // Whole units without grouping, and the address above the items.
        {"Korean won without grouping under the shop's address",
         u"KR"_s,
         u"행복마트\n서울특별시 강남구 테헤란로 152\n라면   3600\n생수   1600\n과자 2개   1500\n합계   6700\n"
         "현금   10000\n거스름돈   3300"_s,
         {{u"라면"_s, 1, 3600, 3600}, {u"생수"_s, 1, 1600, 1600}, {u"과자"_s, 1, 1500, 1500}}},
        {"Indonesian rupiah without grouping under a postcode",
         u"ID"_s,
         u"TOKO MAKMUR\nJl. Melati No. 8\nJakarta 12190\nINDOMIE GORENG   3100\nAQUA 600ML   3500\n"
         "ROTI TAWAR   14900\nTOTAL   21500\nTUNAI   50000\nKEMBALI   28500"_s,
         {{u"INDOMIE GORENG"_s, 1, 3100, 3100},
          {u"AQUA 600ML"_s, 1, 3500, 3500},
          {u"ROTI TAWAR"_s, 1, 14900, 14900}}},
        {"Japanese yen without grouping or marks",
         u"JP"_s,
         u"やおや はなまる\n東京都新宿区西新宿 2\nキャベツ   198\nにんじん   158\nだいこん   128\n合計   484"_s,
         {{u"キャベツ"_s, 1, 198, 198}, {u"にんじん"_s, 1, 158, 158}, {u"だいこん"_s, 1, 128, 128}}},
    };
    // Trailing marks leave names and prices alone: 198 + 248 + 398 + 296 = 1140, where たまご drops
    // 10個 and keeps quantity 1, and 1200 + 2500 + 1800 = 5500. Ungrouped whole units: 3600 + 1600
    // + 1500 = 6700, 3100 + 3500 + 14900 = 21500 and 198 + 158 + 128 = 484. The street numbers and
    // the postcode give no rows.
    for (const RegionReceipt &r : receipts)
        expectItems(receiptItems(r.text, r.region), r.items, r.what);
}

// Each row's two small numbers multiply either way round: 120 × 3 = 360, 45 × 10 = 450, 1200 × 3 =
// 3600, 800 × 2 = 1600, 2000 × 12 = 24000 and 15000 × 2 = 30000.
TEST(ItemReceipts, ColumnHeadersOfEveryRegionOrderThePriceAndTheQuantity)
{
    // Whole-unit prices and quantities multiply to the amount either way
    // round: only the header tells which column is the unit price.
    const QList<RegionReceipt> receipts = {
        {"Japanese, the unit price first",
         u"JP"_s,
         u"やおや はなまる\n品名   単価   数量   金額\nりんご   120   3   360\nみかん   45   10   450\n合計   810"_s,
         {{u"りんご"_s, 3, 120, 360}, {u"みかん"_s, 10, 45, 450}}},
        {"Japanese, the header printed without blanks",
         u"JP"_s,
         u"やおや はなまる\n品名単価数量金額\nりんご   120   3   360\nみかん   45   10   450\n合計   810"_s,
         {{u"りんご"_s, 3, 120, 360}, {u"みかん"_s, 10, 45, 450}}},
        {"Korean, the unit price first",
         u"KR"_s,
         u"행복마트\n상품명   단가   수량   금액\n라면   1200   3   3600\n생수   800   2   1600\n합계   "
         u"5200\n"
         "현금   10000"_s,
         {{u"라면"_s, 3, 1200, 3600}, {u"생수"_s, 2, 800, 1600}}},
        {"Korean, the quantity first",
         u"KR"_s,
         u"행복마트\n품명   수량   단가   금액\n라면   3   1200   3600\n생수   2   800   1600\n합계   5200\n"
         "현금   10000"_s,
         {{u"라면"_s, 3, 1200, 3600}, {u"생수"_s, 2, 800, 1600}}},
        {"Indonesian, the price first",
         u"ID"_s,
         u"TOKO MAKMUR\nNAMA BARANG   HARGA   QTY   JUMLAH\nTELUR   2.000   12   24.000\n"
         "GULA   15.000   2   30.000\nTOTAL   54.000"_s,
         {{u"TELUR"_s, 12, 2000, 24000}, {u"GULA"_s, 2, 15000, 30000}}},
    };
    // The two Korean receipts swap the columns under different header words, yet expect the same
    // rows; the Indonesian points group thousands, so 2.000 is 2000.
    for (const RegionReceipt &r : receipts)
        expectItems(receiptItems(r.text, r.region), r.items, r.what);
}
