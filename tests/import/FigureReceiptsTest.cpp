// Invented receipts of many regions whose figures were once misread: a date,
// an hour or a measure taken for money, the tender taken for the total, a
// label with its currency, the amount payable after a tip or a rounding, and
// the lines of the invoice a receipt makes. Read end to end as the import
// reads them.
#include "common/ReceiptParsing.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestova;
using namespace Qt::StringLiterals;

namespace {

// One receipt case: its text is read as the given region's receipt, and its total and, when
// listed, the invoice lines it makes are compared with the expected ones.
struct FigureCase {
    const char *what;
    QString region;
    QString text;
    double amount; // the parse's total: negative for money given back
    // The invoice's lines when the case names them: items, then the bill's own lines.
    QStringList lines = {};
    // Whether the invoice must come to the amount without an Adjustment.
    bool invoiceAddsUp = true;
};

void expectRead(const FigureCase &c)
{
    // invoiceOfText parses the text and also builds the invoice the receipt would make.
    const test::ReadInvoice got = test::invoiceOfText(c.text, c.region);
    ASSERT_TRUE(got.parse.amount) << c.what;
    EXPECT_NEAR(*got.parse.amount, c.amount, 0.001) << c.what;
    if (!c.lines.isEmpty()) {
        // The lines are joined with " | " before comparing, so a mismatch prints both whole lists
        // side by side.
        EXPECT_EQ(got.lines.join(u" | "_s).toStdString(), c.lines.join(u" | "_s).toStdString()) << c.what;
    }
    // The invoice comes to the amount without an Adjustment line.
    if (c.invoiceAddsUp && !got.lines.isEmpty()) {
        // The expected amount is rounded to whole cents, since amounts like 7.15 are not exact in
        // binary; the invoice may differ by at most one cent.
        EXPECT_LE(std::abs(got.totalCents - std::llround(c.amount * 100)), 1) << c.what;
        for (const QString &line : got.lines)
            EXPECT_FALSE(line.endsWith(u" Adjustment"_s)) << c.what << ": " << line.toStdString();
    }
}

} // namespace

TEST(FigureReceipts, DatesHoursAndMeasuresAreNoMoney)
{
    // The total only: which lines are items is the item reader's to say.
    const auto totalOnly = [](FigureCase c) {
        c.invoiceAddsUp = false;
        return c;
    };
    // The total is the sum of the items, e.g. 1,20 + 2,80 = 4,00 in the bakery. Opening hours,
    // dates, times, volumes and weights must not be taken for money. In the Indonesian case the
    // dot groups thousands, so 5.000 + 3.500 = 8.500 reads as 8500, and the house number 45 and
    // postcode 10110 are not amounts.
    const QList<FigureCase> cases = {
        {"a German bakery: opening hours, a date and a time, the sum under its currency alone", u"DE"_s,
         u"BÄCKEREI SONNENKORN\nLindenweg 7\nMo-Sa 8.00 - 21.00 Uhr\nBrezel   1,20\nKaffee   2,80\nEUR   "
         u"4,00\n"
         "Datum 03.07.21 18:42"_s,
         4.00},
        {"a Dutch bakery: the hours and a time after its label", u"NL"_s,
         u"BAKKERIJ DE KORENAAR\nOpen ma-za 7.30 - 18.00\nKrentenbol   0,95\nKoffie   2,40\nEUR   3,35\n"
         "Datum: 12.03.24 Tijd: 09.14"_s,
         3.35},
        {"a British cafe: hours with am and pm, a time after its label", u"GB"_s,
         u"THE CORNER CAFE\nOpen Mon-Sat 8.00am - 6.00pm\nFlat white   3.20\nCroissant   2.60\nGBP   5.80\n"
         "Date 14.05.24 Time 10.32"_s,
         5.80},
        {"a Swedish kiosk open every day", u"SE"_s,
         u"PRESSBYRÅN CITY\nÖppet alla dagar 7.00-22.00\nKaffe   12,00\nKanelbulle   6,50\nSEK   18,50"_s,
         18.50},
        {"a garden shop: volumes and weights printed with their units", u"DE"_s,
         u"GARTENCENTER GRÜNLAND\nBlumenerde 40,00 l   6,99\nDünger 1,00 kg   4,50\nEUR   11,49"_s, 11.49},
        {"an Indonesian bakery: the house number and the postcode of its address", u"ID"_s,
         u"TOKO ROTI MAWAR\nJl. Merdeka No. 45\nJakarta 10110\nROTI MANIS   5.000\nAIR MINERAL   3.500\n8.500"_s,
         8500},
    };
    for (const FigureCase &c : cases)
        expectRead(totalOnly(c));
}

TEST(FigureReceipts, WithNoTotalLineTheRowsAndTheChangeDecide)
{
    // With no total line, the total is the cash minus the change, and it agrees with the items'
    // sum: 10,00 - 3,50 = 6,50 = 2,40 + 4,10. Likewise SEK 100 - 35 = 25 + 40, ¥1,000 - ¥350 =
    // 650, and Rp 100.000 - 47.000 = 53.000.
    const QList<FigureCase> cases = {
        {"German", u"DE"_s, u"BÄCKEREI\nBROT   2,40\nKAESE   4,10\nBAR   10,00\nRUECKGELD   3,50"_s, 6.50},
        {"French", u"FR"_s, u"BOULANGERIE\nPAIN   1,20\nFROMAGE   5,30\nESPECES   10,00\nRENDU   3,50"_s,
         6.50},
        {"Dutch", u"NL"_s, u"BAKKER\nBROOD   2,10\nKAAS   4,40\nCONTANT   10,00\nWISSELGELD   3,50"_s, 6.50},
        {"Spanish", u"ES"_s, u"PANADERIA\nPAN   1,10\nQUESO   5,40\nEFECTIVO   10,00\nCAMBIO   3,50"_s, 6.50},
        {"Italian", u"IT"_s, u"PANIFICIO\nPANE   1,30\nFORMAGGIO   5,20\nCONTANTI   10,00\nRESTO   3,50"_s,
         6.50},
        {"Swedish", u"SE"_s, u"BAGERI\nBRÖD   25,00\nOST   40,00\nKONTANT   100,00\nVÄXEL   35,00"_s, 65.00},
        {"Polish", u"PL"_s, u"PIEKARNIA\nCHLEB   4,50\nSER   12,00\nGOTÓWKA   20,00\nRESZTA   3,50"_s, 16.50},
        {"Turkish capitals", u"TR"_s,
         u"FIRIN\nEKMEK   10,00\nPEYNİR   85,00\nNAKİT   100,00\nPARA ÜSTÜ   5,00"_s, 95.00},
        {"Malay", u"MY"_s, u"KEDAI ROTI\nROTI   2.40\nTEH   4.10\nTUNAI   10.00\nBAKI   3.50"_s, 6.50},
        {"English", u"US"_s, u"DELI\nBREAD   2.40\nCHEESE   4.10\nCASH   10.00\nCHANGE   3.50"_s, 6.50},
        {"Japanese, whole yen", u"JP"_s,
         u"パン屋\nパン   ¥240\nチーズ   ¥410\nお預り   ¥1,000\nお釣   ¥350"_s, 650},
        {"Indonesian, whole rupiah", u"ID"_s,
         u"TOKO ROTI\nROTI   12.000\nKEJU   41.000\nTUNAI   100.000\nKEMBALI   47.000"_s, 53000},
    };
    for (const FigureCase &c : cases)
        expectRead(c);
}

TEST(FigureReceipts, LabelsAreReadWhole)
{
    // The total comes from labels that include a currency word or follow a tip or a rounding. The
    // tip case comes to 2,50 + 3,50 + 14,00 + 2,00 = 22,00, with the tip as its own line. The
    // Swiss case gives 7,17 - 0,02 = 7,15 and a line named Rounding. The cash handed over, 20,00
    // or 10,00, is never the total.
    const QList<FigureCase> cases = {
        {"the amount to pay with its currency in words",
         u"DE"_s,
         u"METZGEREI HOFMANN\nLeberkäse   3,80\nBrötchen   0,50\nKartoffelsalat   8,00\nZU ZAHLEN EURO   "
         u"12,30\n"
         "BAR   20,00\nRÜCKGELD   7,70"_s,
         12.30,
         {u"1 x 3.80 Leberkäse"_s, u"1 x 0.50 Brötchen"_s, u"1 x 8.00 Kartoffelsalat"_s}},
        {"the sum with its currency in words",
         u"DE"_s,
         u"KIOSK AM MARKT\nZeitung   2,50\nKaugummi   1,20\nSUMME EURO   3,70"_s,
         3.70,
         {u"1 x 2.50 Zeitung"_s, u"1 x 1.20 Kaugummi"_s}},
        {"the amount payable after a tip",
         u"ES"_s,
         u"BAR EL PUERTO\nCAÑA   2,50\nTAPA DE TORTILLA   3,50\nRACION DE CALAMARES   14,00\nTOTAL   20,00\n"
         "PROPINA   2,00\nTOTAL A PAGAR   22,00\nTARJETA   22,00"_s,
         22.00,
         {u"1 x 2.50 CAÑA"_s, u"1 x 3.50 TAPA DE TORTILLA"_s, u"1 x 14.00 RACION DE CALAMARES"_s,
          u"1 x 2.00 PROPINA"_s}},
        {"the amount payable after a rounding",
         u"CH"_s,
         u"CAFÉ ZUR POST\nKaffee   4,80\nGipfeli   2,37\nTotal   7,17\nRundung   -0,02\nZu bezahlen   7,15\n"
         "Bar   10,00\nRückgeld   2,85"_s,
         7.15,
         {u"1 x 4.80 Kaffee"_s, u"1 x 2.37 Gipfeli"_s, u"1 x -0.02 Rounding"_s}},
        {"Turkish capitals with a dotted I name the total, cash and change",
         u"TR"_s,
         u"BAKKAL YILDIZ\nSÜT   35,00\nEKMEK   10,00\nTOPLAM ₺   45,00\nNAKİT   50,00\nPARA ÜSTÜ   5,00"_s,
         45.00,
         {u"1 x 35.00 SÜT"_s, u"1 x 10.00 EKMEK"_s}},
    };
    for (const FigureCase &c : cases)
        expectRead(c);
}

TEST(FigureReceipts, InvoiceLinesNameWhatWasPrinted)
{
    // The fee case adds up as 65 + 35 + 7 = 107, and 5% VAT on 107 is 5.35, giving 112.35 with the
    // fee as a line. The credit's "12.50 CR" total is read as -12.50 to match its negative item.
    const QList<FigureCase> cases = {
        {"an Indian bill's printed round-off is a Rounding line",
         u"IN"_s,
         u"SPICE GARDEN\nItem   Qty   Rate   Amount\nPaneer Tikka   1   449.58   449.58\nButter Naan   4   "
         u"137.50   "
         "550.00\nSub Total   999.58\nCGST @ 2.5%   24.99\nSGST @ 2.5%   24.99\nRound Off   0.44\nGrand "
         "Total   "
         "1050.00"_s,
         1050.00,
         {u"1 x 449.58 Paneer Tikka"_s, u"4 x 137.50 Butter Naan"_s, u"1 x 0.42 Rounding"_s}},
        {"a fee between the subtotal and the tax is a line under its own name",
         u"AE"_s,
         u"AL BAHAR RESTAURANT\nGrilled Hammour   65.00\nFattoush   35.00\nSub Total   100.00\n"
         "Municipality Fee   7.00\nVAT 5%   5.35\nTotal   112.35"_s,
         112.35,
         {u"1 x 65.00 Grilled Hammour"_s, u"1 x 35.00 Fattoush"_s, u"1 x 7.00 Municipality Fee"_s}},
        {"a credit keeps its minus",
         u"US"_s,
         u"PAPER AND INK\nRETURN TONER CARTRIDGE   -12.50\nTOTAL   12.50 CR"_s,
         -12.50,
         {u"1 x -12.50 RETURN TONER CARTRIDGE"_s}},
    };
    for (const FigureCase &c : cases)
        expectRead(c);
}

TEST(FigureReceipts, ARefundIsNegativeThroughout)
{
    const QString text = u"GARDEN TOOLS DEPOT\n45 MILL LANE\nRETURN PRUNING SAW   -24.00\nSUBTOTAL   -24.00\n"
                         "TAX 7%   -1.68\nTOTAL REFUND   -25.68\nVISA CREDIT   25.68"_s;
    // bookedReceipt parses the text and books it as a transaction and an invoice. Tax of 7% on
    // 24.00 is 1.68, and -24.00 - 1.68 = -25.68.
    const test::BookedReceipt booked = test::bookedReceipt(text, u"US"_s);
    EXPECT_EQ(booked.parse.amount, -25.68);
    EXPECT_EQ(booked.parse.subtotal, -24.00);
    EXPECT_EQ(booked.parse.taxAmount, -1.68);
    // Money comes back in: the amount is income, its parts given back.
    EXPECT_NEAR(booked.txn.amount, 25.68, 0.001);
    EXPECT_EQ(booked.txn.subtotal, -24.00);
    EXPECT_EQ(booked.txn.taxAmount, -1.68);
    ASSERT_TRUE(booked.invoice);
    // The invoice keeps the negative total even though the transaction books it as +25.68.
    EXPECT_NEAR(booked.invoice->total(), -25.68, 0.005);
}
