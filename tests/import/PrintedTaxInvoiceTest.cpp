// Receipts printing their tax in a table or on tax lines, read through the
// import to the transaction and the invoice: the tax is the one printed, and
// the invoice adds up to the receipt without an Adjustment, whether the
// prices include the tax or it is added on top. Every receipt here is
// invented.
#include "common/ReceiptParsing.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace Qt::StringLiterals;

// The tax each receipt prints is the sum of its rate rows: 1,60 + 1,31 = 2,91 for the German
// table, 0,29 + 1,00 = 1,29 for the French lines, and ¥61 + ¥45 = 106 for the yen receipt.
TEST(PrintedTaxInvoice, TheTaxAsPrintedAndAnInvoiceThatAddsUp)
{
    struct Case {
        const char *what;
        QString region;
        QString text;
        double tax;        // the tax the receipt prints
        QStringList lines; // the invoice's lines
        // Zero where the printed prices already include the tax; otherwise the tax over the net
        // goods as a percentage, so 20,40 on 120,00 gives 17, and 10.00 + 10.00 on 400.00 gives 5.
        double rate;       // the invoice's tax rate
        // Compared in whole cents, so that the invoice's lines at its rate have to reach the
        // printed total with no line beyond the items.
        double total;
    };
    const QList<Case> cases = {
        {"a German till's table of rate letters, the prices with the tax",
         u"DE"_s,
         u"DROGERIE AM WALL\nSpülmittel   10,00 A\nKaffeebohnen   20,00 B\nSUMME EUR   30,00\nBAR   50,00\n"
         "RÜCKGELD   20,00\nA 19%   8,40   1,60   10,00\nB 7%   18,69   1,31   20,00"_s,
         2.91,
         {u"1 x 10.00 Spülmittel"_s, u"1 x 20.00 Kaffeebohnen"_s},
         0,
         30.00},
        {"French tax lines at two rates",
         u"FR"_s,
         u"EPICERIE DU MARCHE\nBAGUETTE   1,10\nCONFITURE   4,55\nSAVON   6,00\nTOTAL TTC   11,65\n"
         "TVA 5,50%   0,29\nTVA 20,00%   1,00\nCB   11,65"_s,
         1.29,
         {u"1 x 1.10 BAGUETTE"_s, u"1 x 4.55 CONFITURE"_s, u"1 x 6.00 SAVON"_s},
         0,
         11.65},
        {"a Spanish receipt: rate, base and tax on one line",
         u"ES"_s,
         u"FERRETERIA SOL\nMARTILLO   12,10\nPAN   5,50\nTOTAL   17,60\nIVA 21%   BASE 10,00   CUOTA 2,10\n"
         "IVA 10%   BASE 5,00   CUOTA 0,50\nEFECTIVO   20,00\nCAMBIO   2,40"_s,
         2.60,
         {u"1 x 12.10 MARTILLO"_s, u"1 x 5.50 PAN"_s},
         0,
         17.60},
        {"yen: two lines of the tax included",
         u"JP"_s,
         u"CAFE KOMOREBI\nSANDWICH   ¥823\nMUG   ¥495\nTOTAL   ¥1,318\n(incl. tax   ¥61)\n(incl. tax   ¥45)\n"
         "CASH   ¥2,000\nCHANGE   ¥682"_s,
         106,
         {u"1 x 823.00 SANDWICH"_s, u"1 x 495.00 MUG"_s},
         0,
         1318},
        {"goods priced without the tax, the tax on top",
         u"GB"_s,
         u"OFFICE DIRECT\nDESK LAMP   100.00\nGoods (ex VAT)   100.00\nVAT 20%   20.00\nTotal   120.00\n"
         "CARD   120.00"_s,
         20.00,
         {u"1 x 100.00 DESK LAMP"_s},
         20,
         120.00},
        {"an Indian bill whose tax table prints the central and state parts",
         u"IN"_s,
         u"SHREE SWEETS\nKaju Katli   400.00\nGST%   Taxable   CGST   SGST\n5%   400.00   10.00   10.00\n"
         "Grand Total   420.00\nCash   500.00\nBalance   80.00"_s,
         20.00,
         {u"1 x 400.00 Kaju Katli"_s},
         5,
         420.00},
        {"two rates on top of net prices",
         u"DE"_s,
         u"INGENIEURBÜRO HAHN\nBeratung   100,00\nFachbuch   20,00\nZwischensumme   120,00\nMwSt 19%   "
         u"19,00\n"
         "MwSt 7%   1,40\nGesamt   140,40"_s,
         20.40,
         {u"1 x 100.00 Beratung"_s, u"1 x 20.00 Fachbuch"_s},
         17,
         140.40},
        {"a Turkish receipt: rates after their sign",
         u"TR"_s,
         u"KIRTASIYE DENIZ\nDEFTER   10,00\nKALEM   10,00\nKDV %8   0,74\nKDV %18   1,53\nTOPLAM   20,00\n"
         "NAKIT   20,00"_s,
         2.27,
         {u"1 x 10.00 DEFTER"_s, u"1 x 10.00 KALEM"_s},
         0,
         20.00},
    };
    for (const Case &c : cases) {
        const test::ReadInvoice got = test::invoiceOfText(c.text, c.region);
        // Dereferenced below, so a receipt whose tax went unread stops its case here and does not
        // fail on an empty optional.
        ASSERT_TRUE(got.parse.taxAmount) << c.what;
        // A tolerance, because the tax is a sum of decimal parts held as doubles.
        EXPECT_NEAR(*got.parse.taxAmount, c.tax, 0.001) << c.what;
        // Joined with " | " into one string, so that a failure prints the whole invoice beside the
        // expected one, in order.
        EXPECT_EQ(got.lines.join(u" | "_s).toStdString(), c.lines.join(u" | "_s).toStdString()) << c.what;
        EXPECT_DOUBLE_EQ(got.rate, c.rate) << c.what;
        // llround rounds to the nearest cent rather than truncating, so a product such as 140.40 ×
        // 100 that lands just under a whole number still matches.
        EXPECT_EQ(got.totalCents, std::llround(c.total * 100)) << c.what;
    }
}
