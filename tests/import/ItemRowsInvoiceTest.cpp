// Receipts whose rows once went missing, lost their names or their
// quantities, read through the import to the invoice made of them: every
// printed row on it, its name and quantity as printed, and a difference only
// where the receipt's own figures disagree.
#include "common/ReceiptParsing.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace Qt::StringLiterals;

TEST(ItemRowsInvoice, EveryPrintedRowReachesTheInvoice)
{
    struct Case {
        const char *what;
        QString text;
        QStringList lines;
        double rate;
        QString region = u"MY"_s;
    };
    const QList<Case> cases = {
        // The total misread as what three of the rows come to: the fourth
        // row stays, and the invoice shows what the total leaves unexplained.
        {"four named rows under a misread total",
         u"KEDAI RUNCIT MAJU\nDESCRIPTION   QTY   AMOUNT\nBERAS WANGI 5KG   1   21.90\nMINYAK SAWIT 2KG   1  "
         u" 12.40\n"
         "GULA PASIR 1KG   1   5.80\nTEPUNG GANDUM 1KG   1   40.10\nTOTAL   40.10\nCASH   50.00\nCHANGE   9.90"_s,
         {u"1 x 21.90 BERAS WANGI 5KG"_s, u"1 x 12.40 MINYAK SAWIT 2KG"_s, u"1 x 5.80 GULA PASIR 1KG"_s,
          u"1 x 40.10 TEPUNG GANDUM 1KG"_s, u"1 x -40.10 Adjustment"_s},
         0},
        {"a restaurant bill whose names carry the tax's mark, the tax on top",
         u"RESTORAN BUNGA RAYA\nMEE GORENG SST 6%\n1   12.00   12.00\nTEH O AIS   2.40   SST 6%\n"
         "NASI AYAM GST @ 6%   9.00\nSUBTOTAL   23.40\nSST 6%   1.40\nTOTAL   24.80\nCASH   30.00"_s,
         {u"1 x 12.00 MEE GORENG"_s, u"1 x 2.40 TEH O AIS"_s, u"1 x 9.00 NASI AYAM"_s},
         6},
        {"a discount column of 0.00 on every dish",
         u"RESTORAN BUNGA RAYA\nITEM   QTY   PRICE   DISC\nNASI GORENG   1   28.00   0.00\n"
         "IKAN BAKAR   2   15.00   0.00\nSAYUR CAMPUR   1   9.00   0.00\nTEH O AIS   4   2.50   0.00\n"
         "TOTAL   77.00\nCASH   100.00\nCHANGE   23.00"_s,
         {u"1 x 28.00 NASI GORENG"_s, u"2 x 15.00 IKAN BAKAR"_s, u"1 x 9.00 SAYUR CAMPUR"_s,
          u"4 x 2.50 TEH O AIS"_s},
         0},
        {"prices on the name lines, quantities and amounts below",
         u"KOPITIAM ANGGERIK\nKOPI O   4.50\n2 X 4.50   9.00\nROTI BAKAR   3.20\n1 X 3.20   3.20\n"
         "TOTAL   12.20\nCASH   20.00"_s,
         {u"2 x 4.50 KOPI O"_s, u"1 x 3.20 ROTI BAKAR"_s},
         0},
        {"a column header again on the second page",
         u"KEDAI BUKU\nDESCRIPTION   QTY   PRICE   AMOUNT\nEXERCISE BOOK   2   3.00   6.00\n"
         "COLOUR PENCIL   1   4.00   4.00\nDESCRIPTION   QTY   PRICE   AMOUNT\nERASER SOFT   1   5.00   "
         "5.00\n"
         "TOTAL   15.00\nCASH   15.00"_s,
         {u"2 x 3.00 EXERCISE BOOK"_s, u"1 x 4.00 COLOUR PENCIL"_s, u"1 x 5.00 ERASER SOFT"_s},
         0},
        {"names led by a tax code with a colon and an article code",
         u"KEDAI PERKAKAS\nSR: 9556001234567 PAINT ROLLER\n2 X 8.90   17.80\nSR: 9556007654321 MASKING TAPE\n"
         "1 X 2.50   2.50\nTOTAL   20.30\nCASH   50.00"_s,
         {u"2 x 8.90 PAINT ROLLER"_s, u"1 x 2.50 MASKING TAPE"_s},
         0},
        {"a total glued after the last row on its line, a tax summary below",
         u"KEDAI HARDWARE JAYA\nPAINT BRUSH 2IN   8.50\nWOOD GLUE 250ML   6.40   TOTAL   14.90\n"
         "Code   %   Net   GST   Total\nSR   6   14.06   0.84   14.90\nCASH   20.00"_s,
         {u"1 x 8.50 PAINT BRUSH 2IN"_s, u"1 x 6.40 WOOD GLUE 250ML"_s},
         0},
        // Rows whose names a figure's word heads, which the receipt's total
        // needs, and rows the shape of their numbers once lost.
        {"a tax-free bag and a rounding brush among a British shop's rows",
         u"CORNER STORE\nMILK 2PT   £1.15\nTAX FREE BAG   £0.10\nROUNDING BRUSH   £3.20\nBREAD WHITE   "
         u"£1.45\n"
         "TOTAL   £5.90\nCASH   £10.00\nCHANGE   £4.10"_s,
         {u"1 x 1.15 MILK 2PT"_s, u"1 x 0.10 TAX FREE BAG"_s, u"1 x 3.20 ROUNDING BRUSH"_s,
          u"1 x 1.45 BREAD WHITE"_s},
         0,
         u"GB"_s},
        {"yen prices marked for the reduced rate",
         u"スーパーあおば\n牛乳   ¥198*\nパン   ¥248※\n洗剤   ¥398\n合計   ¥844\nお預り   ¥1,000\nお釣り   ¥156"_s,
         {u"1 x 198.00 牛乳"_s, u"1 x 248.00 パン"_s, u"1 x 398.00 洗剤"_s},
         0,
         u"JP"_s},
        {"two price columns, the quantity left out",
         u"KEDAI MAKAN CERIA\nITEM   PRICE   AMOUNT\nNASI AYAM   6.50   13.00\nTEH O AIS   1.80   1.80\n"
         "MEE SUP   7.20   21.60\nTOTAL   36.40\nCASH   40.00"_s,
         {u"2 x 6.50 NASI AYAM"_s, u"1 x 1.80 TEH O AIS"_s, u"3 x 7.20 MEE SUP"_s},
         0},
    };
    for (const Case &c : cases) {
        const test::ReadInvoice got = test::invoiceOfText(c.text, c.region);
        EXPECT_EQ(got.lines.join(u" | "_s).toStdString(), c.lines.join(u" | "_s).toStdString()) << c.what;
        EXPECT_DOUBLE_EQ(got.rate, c.rate) << c.what;
    }
}
