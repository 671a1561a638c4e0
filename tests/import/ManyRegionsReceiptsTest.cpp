// Twenty-four invented receipts of as many regions, each printing its total
// and its tax the way the region's tills do (tables of rates, tax lines at
// two rates, a tax included in the prices or added on top, a service charge,
// a rounding, whole yen, won and rupiah), with the lines around them that
// once misled the reader: opening hours, a date and a time, an address, a
// volume, the tender and the change. Each must read its printed total and
// tax, and make an invoice that adds up without an Adjustment.
#include "common/ReceiptParsing.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>

using namespace kestova;
using namespace Qt::StringLiterals;

namespace {

// One case: the region code handed to the reader, the receipt's text, and the total as printed in
// that region's own units. Whole-unit currencies stay whole, so the Korean total is 9100 and the
// Indonesian 64380.
struct ManyRegionsReceipt {
    QString region;
    QString text;
    double total;
    double tax; // the sum of the taxes the receipt prints
};

// What a read got wrong, empty when it is right.
QStringList manyRegionsFaults(const ManyRegionsReceipt &r)
{
    // Faults are appended in a fixed order: total, tax, each adjustment line, then the invoice
    // sum. The caller joins them with commas for the failure message.
    QStringList out;
    // The reading gives the parsed amount and tax as optionals, the invoice's line texts, and the
    // invoice's total in whole cents. All later checks read only these.
    const test::ReadInvoice got = test::invoiceOfText(r.text, r.region);
    // A missing total, or one more than half a cent from the printed one, is a fault. The message
    // shows the value read, or "none". The half cent tolerates binary doubles, such as 6.63 held
    // as 6.6299999.
    if (!got.parse.amount || std::abs(*got.parse.amount - r.total) > 0.005)
        out.append(
            u"total %1"_s.arg(got.parse.amount ? QString::number(*got.parse.amount, 'f', 2) : u"none"_s));
    // The tax is checked the same way against the summed printed taxes. For the German receipt
    // that is 0.47 + 0.24 = 0.71; for the Japanese one it is ¥29 + ¥36 = 65.
    if (!got.parse.taxAmount || std::abs(*got.parse.taxAmount - r.tax) > 0.005)
        out.append(
            u"tax %1"_s.arg(got.parse.taxAmount ? QString::number(*got.parse.taxAmount, 'f', 2) : u"none"_s));
    // An invoice line ending in " Adjustment" means the invoice needed a balancing line to reach
    // the total, so that line is reported as a fault too.
    for (const QString &line : got.lines) {
        if (line.endsWith(u" Adjustment"_s))
            out.append(line);
    }
    // A rounding line bears the tax the invoice puts on every line: a cent
    // may stay over.
    if (std::abs(got.totalCents - std::llround(r.total * 100)) > 1)
        out.append(u"invoice %1"_s.arg(double(got.totalCents) / 100, 0, 'f', 2));
    // An empty list is the only result the test accepts for a receipt that is not among the known
    // gaps.
    return out;
}

} // namespace

// Each receipt is checked on its own, so one misread region reports its own faults and the rest
// still run. Counts over the whole list come after the loop.
TEST(ManyRegionsReceipts, TheTotalAndTheTaxAsPrintedAndAnInvoiceThatAddsUp)
{
    // Totals follow what the till asks the customer to pay. The Malaysian total is the rounded
    // NETT TOTAL 16.30, not 16.32. The Indian tax is CGST plus SGST, 11.45 + 11.45 = 22.90, with
    // the round-off excluded. The Singapore tax is only the GST 0.69, not the service charge.
    const QList<ManyRegionsReceipt> receipts = {
        {u"DE"_s,
         u"FRISCHMARKT HOLZER\nBahnhofstr. 12\n80335 München\nVollmilch 1,5l   1,19 B\nRoggenbrot   2,49 B\n"
         "Spülmittel   2,95 A\nSUMME EUR   6,63\nBAR   10,00\nRÜCKGELD   3,37\nMwSt   Netto   Steuer   "
         "Brutto\n"
         "A 19%   2,48   0,47   2,95\nB 7%   3,44   0,24   3,68\nDatum 03.07.24 18:42"_s,
         6.63, 0.71},
        {u"FR"_s,
         u"BOULANGERIE DU PARC\n12 rue des Lilas\n75011 Paris\nBAGUETTE   1,20\nCROISSANTS   2,40\nCAFE   "
         u"2,00\n"
         "TOTAL TTC   5,60\nTVA 5,50%   0,19\nTVA 10,00%   0,18\nCB   5,60\nLe 12/03/2024 à 08:15"_s,
         5.60, 0.37},
        {u"NL"_s,
         u"BAKKERIJ VAN DAM\nKerkstraat 8\n1012 AB Amsterdam\nOpen ma-za 7.30 - 18.00\nKrentenbollen   2,95\n"
         "Appeltaart   4,50\nKoffie   2,60\nTOTAAL   10,05\nPIN   10,05\nBTW%   Excl.   BTW   Incl.\n"
         "9%   9,22   0,83   10,05"_s,
         10.05, 0.83},
        {u"CH"_s,
         u"CAFÉ ZUR LINDE\nMarktgasse 5\n3011 Bern\nCappuccino   4,80\nGipfeli   2,40\nTotal CHF   7,20\n"
         "Bar   10,00\nRückgeld   2,80\nSatz   Netto   MWST   Total\n8,1%   6,66   0,54   7,20"_s,
         7.20, 0.54},
        {u"SE"_s,
         u"LIVS HÖRNAN\nStorgatan 4\n111 51 Stockholm\nMjölk 1,5 l   14,90\nKanelbulle   12,00\nKaffe   "
         u"25,00\n"
         "ATT BETALA   51,90\nKORT   51,90\nMoms%   Moms   Netto   Brutto\n12,00   5,56   46,34   51,90"_s,
         51.90, 5.56},
        {u"TR"_s,
         u"BAKKAL YILDIZ\nAtatürk Cad. No: 15\nSÜT   35,00\nEKMEK   10,00\nPEYNİR   85,00\nKDV %1   1,29\n"
         "TOPLAM   130,00\nNAKİT   150,00\nPARA ÜSTÜ   20,00"_s,
         130.00, 1.29},
        {u"JP"_s,
         u"ベーカリー こむぎ\n東京都新宿区西新宿1-2-3\n2024年3月12日 14:05\nメロンパン   ¥180※\nカレーパン   "
         u"¥220※\n"
         "コーヒー   ¥400\n合計   ¥800\n(8%対象   ¥400   内消費税   ¥29)\n(10%対象   ¥400   内消費税   ¥36)\n"
         "お預り   ¥1,000\nお釣   ¥200"_s,
         800, 65},
        {u"KR"_s,
         u"행복 베이커리\n서울특별시 강남구 테헤란로 123\n상품명   단가   수량   금액\n식빵   3,500   1   "
         u"3,500\n"
         "우유   2,800   2   5,600\n합계   9,100\n과세물품   8,273\n부가세   827\n카드   9,100"_s,
         9100, 827},
        {u"IN"_s,
         u"SHARMA SWEETS\nMG Road, Pune 411001\nItem   Qty   Rate   Amount\nKaju Katli   1   398.00   "
         u"398.00\n"
         "Samosa   4   15.00   60.00\nSub Total   458.00\nCGST @ 2.5%   11.45\nSGST @ 2.5%   11.45\n"
         "Round Off   0.10\nGrand Total   481.00"_s,
         481.00, 22.90},
        {u"MY"_s,
         u"KEDAI MAKAN SRI\nNO. 12, JALAN MAWAR 3\n47300 PETALING JAYA\nNASI LEMAK   2 x 5.50   11.00\n"
         "TEH TARIK   2 x 2.20   4.40\nSUB TOTAL   15.40\nSST 6%   0.92\nTOTAL   16.32\nROUNDING ADJ   "
         "-0.02\n"
         "NETT TOTAL   16.30\nCASH   20.00\nCHANGE   3.70"_s,
         16.30, 0.92},
        {u"ID"_s,
         u"WARUNG KOPI SENJA\nJl. Sudirman No. 45\nJakarta 10220\nKOPI SUSU   2   18.000   36.000\n"
         "ROTI BAKAR   1   22.000   22.000\nSUBTOTAL   58.000\nPPN 11%   6.380\nTOTAL   64.380\n"
         "TUNAI   100.000\nKEMBALI   35.620"_s,
         64380, 6380},
        {u"PL"_s,
         u"PIEKARNIA ZŁOTY KŁOS\nul. Długa 5, 00-238 Warszawa\nPARAGON FISKALNY\nChleb żytni   1 x 6,50   "
         u"6,50 C\n"
         "Masło   1 x 8,99   8,99 C\nSok   1 x 5,49   5,49 A\nSPRZEDAŻ OPODATKOWANA A   5,49\nPTU A 23,00%   "
         "1,03\n"
         "SPRZEDAŻ OPODATKOWANA C   15,49\nPTU C 5,00%   0,74\nSUMA PTU   1,77\nSUMA PLN   20,98\n"
         "GOTÓWKA   50,00\nRESZTA   29,02"_s,
         20.98, 1.77},
        {u"IT"_s,
         u"BAR CENTRALE\nVia Roma 10\n00184 Roma\nCAFFE'   1,20\nCORNETTO   1,50\nSPREMUTA   3,50\n"
         "TOTALE COMPLESSIVO   6,20\nDI CUI IVA   0,56\nCONTANTI   10,00\nRESTO   3,80"_s,
         6.20, 0.56},
        {u"ES"_s,
         u"CAFETERIA LA PLAZA\nC/ Mayor 5\n28013 Madrid\nCAÑA   2,50\nTORTILLA   3,50\nTOTAL   6,00\n"
         "BASE IMPONIBLE 10%   5,45\nCUOTA IVA 10%   0,55\nEFECTIVO   10,00\nCAMBIO   4,00"_s,
         6.00, 0.55},
        {u"GB"_s,
         u"THE GREEN KETTLE\n14 High Street\nBristol BS1 4DJ\nFlat White   3.20\nScone   2.80\nTOTAL   6.00\n"
         "VAT 20%   1.00\nCARD   6.00"_s,
         6.00, 1.00},
        {u"US"_s,
         u"MAPLE HARDWARE\n210 Oak Ave\nSpringfield, IL 62704\nHAMMER   12.99\nTAPE MEASURE   8.49\n"
         "SUBTOTAL   21.48\nSALES TAX 6.25%   1.34\nTOTAL   22.82\nCASH   30.00\nCHANGE   7.18"_s,
         22.82, 1.34},
        {u"AU"_s,
         u"HARBOUR CAFE\n5 George St\nSydney NSW 2000\nLong Black   4.50\nBanana Bread   5.50\nTOTAL   "
         u"10.00\n"
         "GST INCLUDED   0.91\nEFTPOS   10.00"_s,
         10.00, 0.91},
        {u"CA"_s,
         u"NORTHERN BOOKS\n88 King St W\nToronto ON M5H 1A1\nNOVEL   19.99\nBOOKMARK   2.00\nSUBTOTAL   "
         u"21.99\n"
         "HST 13%   2.86\nTOTAL   24.85\nVISA   24.85"_s,
         24.85, 2.86},
        {u"SG"_s,
         u"KOPI CORNER\nBlk 123 Ang Mo Kio Ave 3 #01-45\nSingapore 560123\nKopi O   1.80\nKaya Toast Set   "
         u"5.20\n"
         "Subtotal   7.00\nService Charge 10%   0.70\nGST 9%   0.69\nTotal   8.39\nNETS   8.39"_s,
         8.39, 0.69},
        {u"BE"_s,
         u"FRITUUR DE HOEK\nGrote Markt 3\n9000 Gent\nFriet groot   4,20\nFrikandel   2,80\nCola   2,50\n"
         "TOTAAL   9,50\nBTW 6%   0,40\nBTW 21%   0,43\nBancontact   9,50"_s,
         9.50, 0.83},
        {u"MX"_s,
         u"TAQUERIA EL SOL\nAv. Juárez 45, Col. Centro\nTACOS AL PASTOR   3   18.00   54.00\n"
         "AGUA FRESCA   1   25.00   25.00\nSUBTOTAL   68.10\nIVA 16%   10.90\nTOTAL   79.00\nEFECTIVO   "
         "100.00\n"
         "CAMBIO   21.00"_s,
         79.00, 10.90},
        {u"AE"_s,
         u"AL NOOR CAFETERIA\nSheikh Zayed Road, Dubai\nKarak Tea   2   1.00   2.00\n"
         "Chicken Shawarma   1   12.00   12.00\nSub Total   14.00\nVAT 5%   0.70\nTotal   14.70\nCash   "
         "20.00\n"
         "Change   5.30"_s,
         14.70, 0.70},
        {u"IE"_s,
         u"LIFFEY PHARMACY\nMain Street\nGalway H91 X2Y3\nSun Cream   12.00\nPlasters   3.50\nTOTAL   15.50\n"
         "VAT 23%   2.90\nVISA   15.50"_s,
         15.50, 2.90},
        {u"ZA"_s,
         u"KAROO FARM STALL\nN1 Highway\nLaingsburg 6900\nBiltong 250g   85.00\nRusks   45.00\nTOTAL   "
         u"130.00\n"
         "VAT 15% INCLUDED   16.96\nCARD   130.00"_s,
         130.00, 16.96},
    };
    // Receipts read wrong today, each with what is still missing; none at present.
    const QHash<QString, const char *> knownGaps = {};
    // Distinct region codes, so the list's coverage can be checked at the end.
    QSet<QString> regions;
    // Counts every receipt read without fault, known gaps included, so the recorded score reflects
    // the whole list.
    int right = 0;
    for (const ManyRegionsReceipt &r : receipts) {
        regions.insert(r.region);
        const QStringList faults = manyRegionsFaults(r);
        right += faults.isEmpty() ? 1 : 0;
        // A region in knownGaps is still scored but cannot fail the test. With the hash empty,
        // every receipt must read right.
        if (knownGaps.contains(r.region))
            continue;
        // The message names the region and every fault, such as "DE: tax 0.47, invoice 6.62".
        EXPECT_TRUE(faults.isEmpty()) << r.region.toStdString() << ": " << faults.join(u", "_s).toStdString();
    }
    // The score, for the closing note of a change: `--gtest_output=xml` shows it.
    RecordProperty("read_right", right);
    // Guards the list itself, so a receipt dropped or added changes this check rather than quietly
    // shifting the score.
    EXPECT_EQ(receipts.size(), 24);
    // At least 21 distinct regions among the 24 receipts, so no more than three may repeat a
    // region.
    EXPECT_GE(regions.size(), 21);
    // A floor under the score: however many regions are moved into knownGaps, at most two receipts
    // may read wrong.
    EXPECT_GE(right, 22) << right << " of " << receipts.size() << " read right";
}
