// Receipts of the regions' own conventions read end to end as the import
// does: the rule parse, the settled figures, and the transaction and invoice
// the interpreter builds from them. Every receipt here is invented.
#include "common/ReceiptParsing.h"
#include "kestova/reading/items/ItemWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kestova;
using namespace Qt::StringLiterals;

namespace {

// One receipt case: the text read in a region's conventions and the booking it must produce, which
// expectBooked checks.
struct RegionReceipt {
    // Label streamed after every failed check, so a failure names the receipt it came from.
    const char *what;
    // Region code handed to the reading with the text; it decides, among other things, whether a
    // comma or a point is the decimal mark.
    QString region;
    QString text;
    QStringList lines; // the invoice's lines, items first, then the bill's own lines
    double amount;     // the transaction's amount: negative for an expense
    double rate;       // the invoice's tax rate
    // The invoice may miss the amount by a cent where a rounding line is
    // taxed with the rest.
    qint64 centsOff = 0;
};

// Checks a receipt's booking: its invoice lines, the transaction amount to a thousandth, the
// invoice's tax rate, Paid status, a total within centsOff cents of the amount, and no Adjustment
// line the case does not list.
void expectBooked(const RegionReceipt &r)
{
    // Runs the full import path on the text: the rule parse, the settled figures, then the
    // transaction and invoice built from them.
    const test::BookedReceipt got = test::bookedReceipt(r.text, r.region);
    // Joining both lists into one string makes a mismatch print the whole expected and actual
    // lists side by side, not only the first differing entry.
    EXPECT_EQ(got.lines.join(u" | "_s).toStdString(), r.lines.join(u" | "_s).toStdString()) << r.what;
    EXPECT_NEAR(got.txn.amount, r.amount, 0.001) << r.what;
    // ASSERT returns from the helper when no invoice was built, so the checks below never
    // dereference an empty invoice.
    ASSERT_TRUE(got.invoice) << r.what;
    EXPECT_DOUBLE_EQ(got.invoice->taxRate, r.rate) << r.what;
    EXPECT_EQ(got.invoice->status, Invoice::Status::Paid) << r.what;
    // Compares whole cents of absolute values, because the transaction of an expense is negative
    // while the invoice total may not be. For the first Malaysian bill, -22.25 gives 2225 cents,
    // and centsOff 1 lets an invoice total of 22.24 to 22.26 pass.
    EXPECT_LE(
        std::abs(std::llround(std::abs(got.invoice->total()) * 100) - std::llround(std::abs(r.amount) * 100)),
        r.centsOff)
        << r.what << ": invoice total " << got.invoice->total();
    // No Adjustment the receipt's own figures do not call for.
    const bool adjusted = std::any_of(r.lines.cbegin(), r.lines.cend(),
                                      [](const QString &line) { return line.endsWith(u" Adjustment"_s); });
    // Repeats the line comparison for Adjustment lines alone, so a line the receipt's figures
    // never asked for is named in its own message.
    for (const QString &line : got.lines)
        EXPECT_TRUE(adjusted || !line.endsWith(u" Adjustment"_s)) << r.what << ": " << line.toStdString();
}

} // namespace

// Restaurant bills whose service charge must become its own invoice line and must not be folded
// into the tax or the total.
TEST(RegionReceipts, RestaurantBillsKeepTheirServiceCharge)
{
    // In the first bill the printed figures add up: 19.10 + 1.91 + 1.26 − 0.02 = 22.25. The
    // Italian and German bills carry rate 0 because their tax sits inside the prices: 8.00 + 2.50
    // + 1.05 = 11.55, and 16.90 + 3.60 + 2.05 = 22.55.
    const QList<RegionReceipt> receipts = {
        {"a charge on its own line, tax on the charged subtotal, a rounding",
         u"MY"_s,
         u"RESTORAN DAUN PISANG\nTABLE 12   PAX 2\nQTY DESCRIPTION   AMOUNT\n2   ROTI CANAI TELUR   6.40\n"
         "1   MEE REBUS   7.50\n2   TEH HALIA   5.20\n5 SUB TOTAL   19.10\nSVC CHG 10%   1.91\nSST 6%   "
         "1.26\n"
         "ROUNDING   -0.02\nGRAND TOTAL   22.25\nCASH   50.00\nCHANGE   27.75"_s,
         {u"2 x 3.20 ROTI CANAI TELUR"_s, u"1 x 7.50 MEE REBUS"_s, u"2 x 2.60 TEH HALIA"_s,
          u"1 x 1.91 Service charge"_s, u"1 x -0.02 Rounding"_s},
         -22.25,
         6,
         1},
        {"one box per line: each figure's amount on the line below its label",
         u"MY"_s,
         u"WARUNG TEPI SAWAH\nQTY ITEM   AMOUNT\n2   NASI KERABU   14.00\n1   AIR KATIRA   2.50\nSUB TOTAL\n"
         "16.50\nSERVICE CHARGE @10%\n1.65\nSST 6%\n1.09\nTOTAL\n19.24\nCASH\n20.00\nCHANGE\n0.76"_s,
         {u"2 x 7.00 NASI KERABU"_s, u"1 x 2.50 AIR KATIRA"_s, u"1 x 1.65 Service charge"_s},
         -19.24,
         6},
        {"the charge in Malay, the amount on the next line",
         u"MY"_s,
         u"KEDAI MAKAN SERI INDAH\nQTY ITEM   AMOUNT\n1   NASI AYAM PENYET   12.90\n1   SIRAP LIMAU   3.10\n"
         "JUMLAH KECIL   16.00\nCAJ PERKHIDMATAN 10%\n1.60\nJUMLAH   17.60\nTUNAI   20.00\nBAKI   2.40"_s,
         {u"1 x 12.90 NASI AYAM PENYET"_s, u"1 x 3.10 SIRAP LIMAU"_s, u"1 x 1.60 Service charge"_s},
         -17.60,
         0},
        {"an Italian bill: a service line, the tax inside the prices, cash and change",
         u"IT"_s,
         u"TRATTORIA IL PORTICO\nPIZZA MARGHERITA   8,00\nACQUA NATURALE   2,50\nSERVIZIO 10%   1,05\n"
         "TOTALE COMPLESSIVO   11,55\nDI CUI IVA   1,05\nCONTANTI   20,00\nRESTO   8,45"_s,
         {u"1 x 8.00 PIZZA MARGHERITA"_s, u"1 x 2.50 ACQUA NATURALE"_s, u"1 x 1.05 Service charge"_s},
         -11.55,
         0},
        {"a cover charged per guest is an item; the service line is the charge",
         u"IT"_s,
         u"OSTERIA AL PONTE\nCOPERTO   2 x 2,50   5,00\nTAGLIATELLE AL RAGU   12,00\nVINO DELLA CASA   6,00\n"
         "SUBTOTALE   23,00\nSERVIZIO 10%   2,30\nTOTALE EURO   25,30\nIVA 10%   2,30\nCARTA DI CREDITO   25,30"_s,
         {u"2 x 2.50 COPERTO"_s, u"1 x 12.00 TAGLIATELLE AL RAGU"_s, u"1 x 6.00 VINO DELLA CASA"_s,
          u"1 x 2.30 Service charge"_s},
         -25.30,
         0},
        {"a German bill: service in German, prices with the tax",
         u"DE"_s,
         u"GASTHAUS ZUR LINDE\nSchnitzel Wiener Art   16,90\nApfelschorle   3,60\nBedienung 10%   2,05\n"
         "Summe   22,55\nenth. MwSt 19%   3,60\nGegeben   30,00\nRückgeld   7,45"_s,
         {u"1 x 16.90 Schnitzel Wiener Art"_s, u"1 x 3.60 Apfelschorle"_s, u"1 x 2.05 Service charge"_s},
         -22.55,
         0},
    };
    // Every case goes through the same checks, and its `what` tells which receipt failed.
    for (const RegionReceipt &r : receipts)
        expectBooked(r);
}

// Receipts where the tax could be counted twice: split into two lines, printed as already
// included, or mixed with a rounding.
TEST(RegionReceipts, TaxesAreCountedOnce)
{
    // Indian CGST 2.5% plus SGST 2.5% gives rate 5, and 260 × 1.05 = 273. "8 00%" reads as 8, and
    // 35 × 0.08 = 2.80. The misread bill's items come to 19.80 against a total of 19.30, hence the
    // −0.50 Adjustment. Rupiah points group thousands, and 28000 × 1.10 = 30800.
    const QList<RegionReceipt> receipts = {
        {"central and state tax of one bill add up to its rate",
         u"IN"_s,
         u"UDUPI TIFFIN ROOM\nGSTIN: 33AAAAA0000A1Z9\nItem   Qty   Rate   Amount\nMasala Dosa   2   90.00   "
         "180.00\n"
         "Filter Coffee   2   40.00   80.00\nSub Total   260.00\nCGST @ 2.5%   6.50\nSGST @ 2.5%   6.50\n"
         "Net Amount   273.00"_s,
         {u"2 x 90.00 Masala Dosa"_s, u"2 x 40.00 Filter Coffee"_s},
         -273.00,
         5},
        {"a receipt that says its prices include the tax",
         u"AU"_s,
         u"HARBOUR LANE CAFE\nFLAT WHITE   4.80\nBANANA BREAD   5.20\nTOTAL   10.00\nGST INCLUDED   0.91\n"
         "EFTPOS   10.00"_s,
         {u"1 x 4.80 FLAT WHITE"_s, u"1 x 5.20 BANANA BREAD"_s},
         -10.00,
         0},
        {"a rate printed with its point lost, the tax added on top",
         u"MY"_s,
         u"KEDAI ELEKTRIK CAHAYA\nDESCRIPTION   QTY   PRICE   AMOUNT\nLED BULB 9W   4   5.00   20.00\n"
         "EXTENSION CORD   1   15.00   15.00\nSUBTOTAL   35.00\nSST @8 00%   2.80\nTOTAL   37.80\n"
         "CASH   40.00\nCHANGE   2.20"_s,
         {u"4 x 5.00 LED BULB 9W"_s, u"1 x 15.00 EXTENSION CORD"_s},
         -37.80,
         8},
        {"a rounding on top of the tax is no tax",
         u"MY"_s,
         u"KEDAI RUNCIT HARMONI\nDESCRIPTION   QTY   PRICE   AMOUNT\nSABUN MANDI   2   2.10   4.20\n"
         "UBAT GIGI   1   3.60   3.60\nSUBTOTAL   7.80\nSST 6%   0.47\nROUNDING ADJ   -0.02\nTOTAL   8.25"_s,
         {u"2 x 2.10 SABUN MANDI"_s, u"1 x 3.60 UBAT GIGI"_s, u"1 x -0.02 Rounding"_s},
         -8.25,
         6},
        // One price misread (5.30 for 4.80): the subtotal the total less the
        // tax makes up is no reason to add the tax on top of the prices.
        {"prices with the tax in them, one misread, and a tax printed",
         u"MY"_s,
         u"PASAR MINI SEGAR\nIKAN KEMBUNG 1KG   12.00\nSAYUR BAYAM   2.50\nTELUR 10BJ   5.30\nTOTAL   19.30\n"
         "SST   1.09\nCASH   20.00\nCHANGE   0.70"_s,
         {u"1 x 12.00 IKAN KEMBUNG 1KG"_s, u"1 x 2.50 SAYUR BAYAM"_s, u"1 x 5.30 TELUR 10BJ"_s,
          u"1 x -0.50 Adjustment"_s},
         -19.30,
         0},
        {"a discount below the subtotal is the bill's discount, not an adjustment",
         u"DE"_s,
         u"KAUFHAUS MITTE\nHandtuch   9,99\nSeife   1,49\nZwischensumme   11,48\nRabatt 10%   -1,15\n"
         "Gesamt EUR   10,33\nEC-Karte   10,33\nenth. MwSt 19%   1,65"_s,
         {u"1 x 9.99 Handtuch"_s, u"1 x 1.49 Seife"_s, u"1 x -1.15 Discount"_s},
         -10.33,
         0},
        {"a restaurant tax named by its code, on top of whole rupiah",
         u"ID"_s,
         u"KEDAI KOPI PAGI\nKOPI SUSU   2   8.000   16.000\nROTI BAKAR   1   12.000   12.000\nSUBTOTAL   "
         u"28.000\n"
         "PB1 10%   2.800\nTOTAL   30.800\nTUNAI   50.000\nKEMBALI   19.200"_s,
         {u"2 x 8000.00 KOPI SUSU"_s, u"1 x 12000.00 ROTI BAKAR"_s},
         -30800,
         10},
    };
    // Every case goes through the same checks, and its `what` tells which receipt failed.
    for (const RegionReceipt &r : receipts)
        expectBooked(r);
}

// The amount booked is the figure the receipt calls its total. Tendered cash, change, tax tables,
// and tender lines printed above the total must not take its place.
TEST(RegionReceipts, TheTotalIsTheTotal)
{
    // In the US tool bill, 23.40 × 1.0825 = 25.3305 rounds to 25.33, while the ACCEPTED TOTAL of
    // 30.00 is the tender. The refund's −59.90 × 1.08 = −64.69 books as +64.69, since money comes
    // back. The Polish SUMA PTU of 1.31, printed above SUMA PLN, is tax and not the sum to pay.
    const QList<RegionReceipt> receipts = {
        {"a German till: the sum, cash handed over, change",
         u"DE"_s,
         u"BÄCKEREI KORNFELD\nHauptstraße 12\nBrötchen   6 x 0,45   2,70 A\nKaffee groß   2,90 B\n"
         "SUMME EUR   5,60\nBAR   10,00\nRÜCKGELD   4,40\nMwSt   Netto   Steuer   Brutto\nA 7%   2,52   0,18 "
         "  2,70\n"
         "B 19%   2,44   0,46   2,90"_s,
         {u"6 x 0.45 Brötchen"_s, u"1 x 2.90 Kaffee groß"_s},
         -5.60,
         0},
        {"a Malay till: jumlah, tunai, baki",
         u"MY"_s,
         u"KEDAI RUNCIT MESRA\nGULA PASIR 1KG   2.85\nMINYAK SAWIT 2KG   10.90\nJUMLAH   13.75\nTUNAI   "
         u"20.00\n"
         "BAKI   6.25"_s,
         {u"1 x 2.85 GULA PASIR 1KG"_s, u"1 x 10.90 MINYAK SAWIT 2KG"_s},
         -13.75,
         0},
        {"a Polish fiscal receipt: the tax's sum above the sum to pay",
         u"PL"_s,
         u"SKLEP OSIEDLOWY ZIARENKO\nPARAGON FISKALNY\nChleb razowy   1 x 4,50   4,50 A\n"
         "Mleko 2%   2 x 3,20   6,40 B\nSPRZEDAZ OPODATKOWANA A   4,50\nPTU A 23,00%   0,84\n"
         "SPRZEDAZ OPODATKOWANA B   6,40\nPTU B 8,00%   0,47\nSUMA PTU   1,31\nSUMA PLN   10,90\n"
         "GOTOWKA   20,00\nRESZTA   9,10"_s,
         {u"1 x 4.50 Chleb razowy"_s, u"2 x 3.20 Mleko 2%"_s},
         -10.90,
         0},
        {"an accepted tender printed above the total",
         u"US"_s,
         u"TOOL BARN\n1250 RIVER RD\nHAMMER 16OZ   18.90\nWOOD NAILS 1LB   4.50\nSUBTOTAL   23.40\n"
         "TAX 8.25%   1.93\nACCEPTED TOTAL   30.00\nTOTAL   25.33\nCHANGE   4.67"_s,
         {u"1 x 18.90 HAMMER 16OZ"_s, u"1 x 4.50 WOOD NAILS 1LB"_s},
         -25.33,
         8.25},
        {"whole yen with the tax inside",
         u"JP"_s,
         u"さくら商店\nおにぎり 梅   ¥150\n緑茶 500ml   ¥130\n合計   ¥280\n(内消費税等 8%   ¥20)\nお預り   "
         u"¥1,000\n"
         "お釣り   ¥720"_s,
         {u"1 x 150.00 おにぎり 梅"_s, u"1 x 130.00 緑茶 500ml"_s},
         -280,
         0},
        {"whole won grouped by commas",
         u"KR"_s,
         u"분식당 한결\n김밥   2   3,500   7,000\n라면   1   2,950   2,950\n합계   9,950\n받은금액   10,000\n"
         "거스름돈   50"_s,
         {u"2 x 3500.00 김밥"_s, u"1 x 2950.00 라면"_s},
         -9950,
         0},
        {"whole rupiah grouped by points",
         u"ID"_s,
         u"WARUNG KOPI SENJA\nKOPI SUSU   2   12.000   24.000\nROTI BAKAR   1   6.000   6.000\n"
         "TOTAL   Rp 30.000\nTUNAI   Rp 50.000\nKEMBALI   Rp 20.000"_s,
         {u"2 x 12000.00 KOPI SUSU"_s, u"1 x 6000.00 ROTI BAKAR"_s},
         -30000,
         0},
        {"a refund keeps its minus",
         u"US"_s,
         u"TRAIL SPORTS\n88 CANYON AVE\nRETURN TRAIL SHOES   -59.90\nSUBTOTAL   -59.90\nTAX 8%   -4.79\n"
         "TOTAL REFUND   -64.69\nVISA CREDIT   64.69"_s,
         {u"1 x -59.90 RETURN TRAIL SHOES"_s},
         64.69,
         8},
    };
    // Every case goes through the same checks, and its `what` tells which receipt failed.
    for (const RegionReceipt &r : receipts)
        expectBooked(r);
}

// Item names that begin with, contain, or equal a figure word must stay items and must not end the
// item list early.
TEST(RegionReceipts, ItemWordsThatBeginLikeFigureWords)
{
    // In the second receipt, BAR, CARD, TIP, CASH and the rest stand above TOTAL with prices, so
    // they are items. In the third, 127.00 × 1.08 = 137.16 gives rate 8.
    const QList<RegionReceipt> receipts = {
        {"names that begin like figure words end nothing",
         u"MY"_s,
         u"KEDAI SERBANEKA\nDESCRIPTION   AMOUNT\nPOT   24.90\nDELI   6.50\nCHAR   3.00\nHAND   4.50\nPAYA   "
         u"7.00\n"
         "TOTAL   45.90\nCASH   50.00\nCHANGE   4.10"_s,
         {u"1 x 24.90 POT"_s, u"1 x 6.50 DELI"_s, u"1 x 3.00 CHAR"_s, u"1 x 4.50 HAND"_s, u"1 x 7.00 PAYA"_s},
         -45.90,
         0},
        {"names that are figure words, among the items",
         u"GB"_s,
         u"CORNER GIFTS\nBAR   2.20\nCARD   3.50\nTIP   1.00\nNETT   4.00\nFEES   2.00\nPROMO   5.00\nCASH   "
         u"1.50\n"
         "MUG   6.00\nTOTAL   25.20\nCHANGE   0.00"_s,
         {u"1 x 2.20 BAR"_s, u"1 x 3.50 CARD"_s, u"1 x 1.00 TIP"_s, u"1 x 4.00 NETT"_s, u"1 x 2.00 FEES"_s,
          u"1 x 5.00 PROMO"_s, u"1 x 1.50 CASH"_s, u"1 x 6.00 MUG"_s},
         -25.20,
         0},
        {"a figure word inside a name, a field word before a number inside a name",
         u"US"_s,
         u"OFFICE AND HOME\n500 ELM ST\nPENS 12PK   3.00\nTAX FORMS 1040   4.00\nTABLE 4 LEGS   120.00\n"
         "SUBTOTAL   127.00\nTAX   10.16\nTOTAL   137.16"_s,
         {u"1 x 3.00 PENS 12PK"_s, u"1 x 4.00 TAX FORMS 1040"_s, u"1 x 120.00 TABLE 4 LEGS"_s},
         -137.16,
         8},
    };
    // Every case goes through the same checks, and its `what` tells which receipt failed.
    for (const RegionReceipt &r : receipts)
        expectBooked(r);
}

// The faults the receipt vocabulary mends, each on its own.
TEST(RegionReceipts, ChargeIsAChargeInEverySpelling)
{
    // Each spelling, abbreviation or language of a service charge label must be recognised on its
    // own, without the rest of a receipt.
    for (const char *label :
         {"SERVICE CHARGE 12%", "SVC CHG 10%", "SERVICE CHG", "SRV CHG", "S/C 10%", "SVC CHG",
          "Caj perkhidmatan", "Servizio", "Bedienung 10%", "Opłata serwisowa", "Biaya layanan"})
        EXPECT_TRUE(ReceiptFieldMapper::isServiceCharge(QString::fromUtf8(label))) << label;
    // "CHG" before what is due is change, and alone neither is settled by its letters.
    const ReceiptFieldMapper::LabelReading due = ReceiptFieldMapper::readLabel(u"CHG DUE"_s);
    // A label carrying "DUE" after "CHG" is read as the change figure and never as a service
    // charge.
    EXPECT_EQ(due.figure, ReceiptFieldMapper::Figure::change);
    EXPECT_FALSE(due.serviceCharge);
    // With only "CHG", the label gets a figure but is marked unsettled, leaving the receipt's
    // layout to decide.
    const ReceiptFieldMapper::LabelReading alone = ReceiptFieldMapper::readLabel(u"CHG"_s);
    EXPECT_TRUE(alone.figure.has_value());
    EXPECT_TRUE(alone.unsettled);
    EXPECT_FALSE(alone.serviceCharge);

    // A bare "CHG" between the subtotal and the total, before anything was paid, is a charge.
    const ParsedReceipt parse =
        test::parsedReceipt(u"CAFE LORONG\nNASI LEMAK   5.00\nKOPI   2.00\nSUBTOTAL   7.00\nCHG   "
                            u"0.70\nTOTAL   7.70\nCASH   10.00\n"
                            "CHANGE   2.30"_s,
                            u"MY"_s);
    // The layout settles it: between SUBTOTAL and TOTAL, before any tender, 0.70 is a service
    // charge, and 7.00 + 0.70 = 7.70.
    EXPECT_EQ(parse.serviceCharge, 0.70);
    EXPECT_EQ(parse.amount, 7.70);
    // taxAmount must be empty; gtest streams the message only on failure, when the optional holds
    // a value to print.
    EXPECT_FALSE(parse.taxAmount) << *parse.taxAmount;
}

// Labels in the regions' languages must count as figure rows, so the item list ends at them.
TEST(RegionReceipts, LabelsOfTheRegionsLanguagesAreFigures)
{
    for (const char *label :
         {"TOTALE COMPLESSIVO", "SPRZEDAZ OPODATKOWANA A", "SUMA PTU", "SUMA PLN", "TOTAL REFUND", "RÜCKGELD",
          "GEGEBEN", "TUNAI", "BAKI", "CONTANTI", "RESTO", "JUMLAH KECIL", "ZWISCHENSUMME", "Sous-total",
          "ARA TOPLAM", "KDV", "MOMS 25%", "DI CUI IVA"})
        EXPECT_TRUE(ReceiptFieldMapper::isFigureRow(QString::fromUtf8(label))) << label;
    // Item names that merely look like figure words must not count as figure rows.
    for (const char *name : {"POT", "DELI", "CHAR", "HAND", "PAYA", "TAX FORMS", "TOTE", "PANCAKE",
                             "DISCO BALL", "KOPI KECIL", "SUB ROLL"})
        EXPECT_FALSE(ReceiptFieldMapper::isFigureRow(QString::fromUtf8(name))) << name;
    // A row of a label the vocabulary lacks, standing where the figures begin
    // and carrying one of them, is a figure.
    const test::BookedReceipt got =
        test::bookedReceipt(u"KIOSK PRZY PARKU\nBULKA   1,20\nMASLO   6,80\nWODA   2,00\nOBROT A   10,00\n"
                            "PTU A 23%   1,87\nSUMA PLN   10,00\nGOTOWKA   10,00"_s,
                            u"PL"_s);
    // OBROT A is absent from the vocabulary, but it stands where the figures begin and carries
    // 10.00, the sum of the three items (1.20 + 6.80 + 2.00). It is therefore a figure, not a
    // fourth item.
    EXPECT_EQ(got.lines.join(u" | "_s), u"1 x 1.20 BULKA | 1 x 6.80 MASLO | 1 x 2.00 WODA"_s);
    EXPECT_NEAR(got.txn.amount, -10.00, 0.001);
}

// Receipts in currencies without minor units, printed with a total, must still produce a Paid
// invoice and a non-zero amount.
TEST(RegionReceipts, AnInvoiceWithAPrintedTotalIsNeverSentAtZero)
{
    // Only items and a 合計 line, with no tender: 780 + 300 = 1080 yen, where the comma groups
    // thousands.
    const test::BookedReceipt yen =
        test::bookedReceipt(u"ラーメン 一番星\n醤油ラーメン   ¥780\n餃子   ¥300\n合計   ¥1,080\n"_s, u"JP"_s);
    ASSERT_TRUE(yen.invoice);
    EXPECT_EQ(yen.invoice->status, Invoice::Status::Paid);
    EXPECT_NEAR(yen.txn.amount, -1080, 0.001);
    // Points in "Rp 8.500" group thousands, so the items add up to 8500 + 9500 + 5000 = 23000.
    const test::BookedReceipt rupiah = test::bookedReceipt(
        u"TOKO ROTI MANIS\nROTI COKLAT   Rp 8.500\nROTI KEJU   Rp 9.500\n"
        "SUSU KOTAK   Rp 5.000\nTOTAL   Rp 23.000\nTUNAI   Rp 25.000\nKEMBALI   Rp 2.000"_s,
        u"ID"_s);
    ASSERT_TRUE(rupiah.invoice);
    EXPECT_EQ(rupiah.invoice->status, Invoice::Status::Paid);
    EXPECT_NEAR(rupiah.txn.amount, -23000, 0.001);
}
