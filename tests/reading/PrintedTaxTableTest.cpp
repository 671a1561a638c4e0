// The tax a receipt prints, in the layouts of many regions: tax tables with
// rate letters or rates and net, tax and gross columns in any order, tax
// lines at their rates, "incl. … on …" lines, several tax lines without a
// rate, and figures printed without the tax. Every receipt here is invented.
#include "kestova/reading/PrintedTaxTable.h"
#include "common/ReceiptParsing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

// One expected reading of a whole receipt: the name shown on failure, the region it is parsed for,
// the text, and the tax, rate, breakdown and label it must yield.
struct PrintedTaxCase {
    const char *what;
    QString region;
    QString text;
    double tax;                 // the receipt's tax
    std::optional<double> rate; // its one rate, if it has one
    QStringList breakdown;      // "label rate amount" per line, highest rate first
    // Compared only when set, so a case may leave the label unchecked.
    std::optional<QString> label;
};

// Renders a breakdown line as the strings in the cases are written. A missing rate shows as "-",
// and the rate keeps only the digits it needs (19, 5.5). The amount always has two decimals (1.60,
// 9900.00).
QString describedTaxLine(const TaxLine &line)
{
    return u"%1 %2 %3"_s.arg(line.label, line.ratePercent ? QString::number(*line.ratePercent) : u"-"_s,
                             QString::number(line.amount, 'f', 2));
}

// Parses one case's text and checks its tax, rate, breakdown and label. A fatal assertion here
// returns only from this helper, so the loops still go on to the next case.
void expectPrintedTax(const PrintedTaxCase &c)
{
    const ParsedReceipt got = test::parsedReceipt(c.text, c.region);
    ASSERT_TRUE(got.taxAmount) << c.what;
    // The tax must be within a thousandth. The rate must match exactly, so a receipt with several
    // rates expects none.
    EXPECT_NEAR(*got.taxAmount, c.tax, 0.001) << c.what;
    EXPECT_EQ(got.taxRate, c.rate) << c.what;
    QStringList breakdown;
    for (const TaxLine &line : got.taxBreakdown)
        breakdown.append(describedTaxLine(line));
    // Breakdowns are compared as joined strings, so both order and count matter and a failure
    // prints the whole list. An empty expected list matches only an empty breakdown.
    EXPECT_EQ(breakdown.join(u" | "_s).toStdString(), c.breakdown.join(u" | "_s).toStdString()) << c.what;
    // Only cases that name a label check it.
    if (c.label) {
        EXPECT_EQ(got.taxLabel, c.label) << c.what;
    }
}

} // namespace

// Tables of rates under the items, with or without a header and with their columns in varying
// orders. The Italian table has no gross column. The Indian one splits the tax into central and
// state columns, which come out as one GST line: 10.00 + 10.00 = 20.00 at 5%.
TEST(PrintedTaxTable, TablesOfRatesAndColumnsInEveryLayout)
{
    // In each table a row's net plus tax gives its gross, as 8,40 + 1,60 = 10,00. The Swedish
    // table prints tax first: 20,00 + 80,00 = 100,00 must still yield tax 20,00. The receipt's tax
    // is the sum of the tax column, 1,60 + 1,31 = 2.91, and with two rates no rate is expected.
    // The British zero-rated row stays in the breakdown at 0.00.
    const QList<PrintedTaxCase> cases = {
        {"rate letters with net, tax and gross, no header",
         u"DE"_s,
         u"DROGERIE AM WALL\nSpülmittel   10,00 A\nKaffeebohnen   20,00 B\nSUMME EUR   30,00\nBAR   50,00\n"
         "RÜCKGELD   20,00\nA 19%   8,40   1,60   10,00\nB 7%   18,69   1,31   20,00"_s,
         2.91,
         std::nullopt,
         {u"MwSt. 19 1.60"_s, u"MwSt. 7 1.31"_s},
         u"MwSt."_s},
        {"a header naming rate, net, tax and gross; rates with two decimals",
         u"DE"_s,
         u"SCHREIBWAREN KOCH\nOrdner   20,00 1\nKekse   10,00 2\nGesamt   30,00\nKarte   30,00\n"
         "Satz   Netto   MwSt   Brutto\n19,00%   16,81   3,19   20,00\n7,00%   9,35   0,65   10,00"_s,
         3.84,
         std::nullopt,
         {u"MwSt 19 3.19"_s, u"MwSt 7 0.65"_s},
         u"MwSt"_s},
        {"a French table of rates, HT, TVA and TTC",
         u"FR"_s,
         u"EPICERIE DU PORT\nBAGUETTE   1,10\nCONFITURE   4,55\nSAVON   6,00\nTOTAL TTC   11,65\n"
         "CB   11,65\nTaux   HT   TVA   TTC\n5,50%   5,36   0,29   5,65\n20,00%   5,00   1,00   6,00"_s,
         1.29,
         std::nullopt,
         {u"TVA 20 1.00"_s, u"TVA 5.5 0.29"_s},
         u"TVA"_s},
        {"a Dutch table: rate, excluding, tax, including",
         u"NL"_s,
         u"BOEKHANDEL DE LINDE\nSTRIPBOEK   10,00\nPENNEN SET   10,00\nTOTAAL   20,00\nPIN   20,00\n"
         "BTW%   Excl.   BTW   Incl.\n9%   9,17   0,83   10,00\n21%   8,26   1,74   10,00"_s,
         2.57,
         std::nullopt,
         {u"BTW 21 1.74"_s, u"BTW 9 0.83"_s},
         u"BTW"_s},
        {"a Swedish table with the tax before the net",
         u"SE"_s,
         u"JÄRNHANDEL NORR\nSKRUVMEJSEL   100,00\nKAFFE   50,00\nTOTALT   150,00\nKORT   150,00\n"
         "Moms %   Moms   Netto   Brutto\n25%   20,00   80,00   100,00\n12%   5,36   44,64   50,00"_s,
         25.36,
         std::nullopt,
         {u"Moms 25 20.00"_s, u"Moms 12 5.36"_s},
         u"Moms"_s},
        {"an Italian table of rate, taxable amount and tax",
         u"IT"_s,
         u"FERRAMENTA ROSSI\nCACCIAVITE   25,00\nPANE   10,00\nTOTALE COMPLESSIVO   35,00\n"
         "Aliquota   Imponibile   Imposta\n22%   20,49   4,51\n10%   9,09   0,91"_s,
         5.42,
         std::nullopt,
         {u"IVA 22 4.51"_s, u"IVA 10 0.91"_s},
         std::nullopt},
        {"a GST table of India: the central and state parts in columns of their own",
         u"IN"_s,
         u"SHREE SWEETS\nKaju Katli   400.00\nGST%   Taxable   CGST   SGST\n5%   400.00   10.00   10.00\n"
         "Grand Total   420.00"_s,
         20.00,
         5.0,
         {u"GST 5 20.00"_s},
         std::nullopt},
        {"a British table with a zero rate beside the standard one",
         u"GB"_s,
         u"GARDEN CENTRE\nCOMPOST 40L   20.00\nSEED POTATOES   4.50\nTOTAL   24.50\nCARD   24.50\n"
         "VAT Rate   Net   VAT   Total\nA 20.0%   16.67   3.33   20.00\nZ 0.0%   4.50   0.00   4.50"_s,
         3.33,
         std::nullopt,
         {u"VAT 20 3.33"_s, u"VAT 0 0.00"_s},
         u"VAT"_s},
    };
    // Each case parses on its own and is named by its what field on failure.
    for (const PrintedTaxCase &c : cases)
        expectPrintedTax(c);
}

// Tax printed on lines of its own at their rates, and lines giving the tax included or the base it
// is on.
TEST(PrintedTaxTable, TaxLinesAtTheirRatesAndLinesOfTheTaxIncluded)
{
    // A rate or a base on the line is never the tax: "incl. 19% VAT on 10,00: 1,60" gives 1.60.
    // The Polish SUMA PTU 2,54 equals 2,30 + 0,24 and is not added again. Taxes on one base add
    // their rates: CGST and SGST at 2.5% give 5%, and GST 5% with PST 7% gives 12%.
    const QList<PrintedTaxCase> cases = {
        {"a rate is never an amount",
         u"FR"_s,
         u"EPICERIE DU MARCHE\nBAGUETTE   1,10\nCONFITURE   4,55\nSAVON   6,00\nTOTAL TTC   11,65\n"
         "TVA 5,50%   0,29\nTVA 20,00%   1,00"_s,
         1.29,
         std::nullopt,
         {u"TVA 20 1.00"_s, u"TVA 5.5 0.29"_s},
         u"TVA"_s},
        {"one rate: the rate is the receipt's",
         u"FR"_s,
         u"BOULANGERIE DU COIN\nPAIN AUX NOIX   5,95\nTOTAL   5,95\nTVA 5,50%   0,31"_s,
         0.31,
         5.5,
         {u"TVA 5.5 0.31"_s},
         u"TVA"_s},
        {"incl. VAT on an amount, in English on a German receipt",
         u"DE"_s,
         u"BUCHLADEN AM MARKT\nKalender   10,00\nTOTAL EUR   10,00\nincl. 19% VAT on 10,00:   1,60"_s,
         1.60,
         19.0,
         {u"VAT 19 1.60"_s},
         u"VAT"_s},
        {"Swiss tax lines on two rates, with the amount each is on",
         u"CH"_s,
         u"VELO SERVICE BERN\nVeloschlauch   50.00\nMüesli   20.00\nTotal CHF   70.00\n"
         "MWST 8.1% von CHF 50.00:   3.75\nMWST 2.6% von CHF 20.00:   0.51"_s,
         4.26,
         std::nullopt,
         {u"MWST 8.1 3.75"_s, u"MWST 2.6 0.51"_s},
         u"MWST"_s},
        {"a Spanish line of rate, base and tax",
         u"ES"_s,
         u"FERRETERIA SOL\nMARTILLO   12,10\nPAN   5,50\nTOTAL   17,60\nIVA 21%   BASE 10,00   CUOTA 2,10\n"
         "IVA 10%   BASE 5,00   CUOTA 0,50"_s,
         2.60,
         std::nullopt,
         {u"IVA 21 2.10"_s, u"IVA 10 0.50"_s},
         u"IVA"_s},
        {"a Polish fiscal receipt: the tax per rate letter and their sum",
         u"PL"_s,
         u"PIEKARNIA POD LIPA\nSzampon   1 x 12,30   12,30 A\nChleb   1 x 5,00   5,00 C\nPTU A 23,00%   "
         u"2,30\n"
         "PTU C 5,00%   0,24\nSUMA PTU   2,54\nSUMA PLN   17,30\nGOTOWKA   20,00"_s,
         2.54,
         std::nullopt,
         {u"PTU 23 2.30"_s, u"PTU 5 0.24"_s},
         u"PTU"_s},
        {"a Turkish receipt prints the rate after its sign",
         u"TR"_s,
         u"KIRTASIYE DENIZ\nDEFTER   10,00\nKALEM   10,00\nKDV %8   0,74\nKDV %18   1,53\nTOPLAM   20,00"_s,
         2.27,
         std::nullopt,
         {u"KDV 18 1.53"_s, u"KDV 8 0.74"_s},
         u"KDV"_s},
        {"yen: two rates, each on the amount it is in",
         u"JP"_s,
         u"みどり屋\n弁当   ¥540\nタオル   ¥550\n合計   ¥1,090\n(8%対象   ¥540   内消費税   ¥40)\n"
         "(10%対象   ¥550   内消費税   ¥50)\nお預り   ¥2,000\nお釣り   ¥910"_s,
         90,
         std::nullopt,
         {u"消費税 10 50.00"_s, u"消費税 8 40.00"_s},
         u"消費税"_s},
        {"central and state tax at their rates on one base",
         u"IN"_s,
         u"ANNAPURNA MESS\nThali   2   150.00   300.00\nSub Total   300.00\nCGST 2.5% on 300.00   7.50\n"
         "SGST 2.5% on 300.00   7.50\nTotal   315.00"_s,
         15.00,
         5.0,
         {u"CGST 2.5 7.50"_s, u"SGST 2.5 7.50"_s},
         std::nullopt},
        {"two taxes of a province and the country on top of the prices",
         u"CA"_s,
         u"MAPLE HARDWARE\nPAINT ROLLER   20.00\nSUBTOTAL   20.00\nGST 5%   1.00\nPST 7%   1.40\nTOTAL   22.40"_s,
         2.40,
         12.0,
         {u"PST 7 1.40"_s, u"GST 5 1.00"_s},
         std::nullopt},
        {"a sales tax on the amount it is on",
         u"US"_s,
         u"LAKESIDE GIFTS\nCANDLE   20.00\nSUBTOTAL   20.00\nSALES TAX 7% ON 20.00   1.40\nTOTAL   21.40"_s,
         1.40,
         7.0,
         {u"Tax 7 1.40"_s},
         u"Sales Tax"_s},
        {"whole rupiah with the tax's base printed",
         u"ID"_s,
         u"TOKO BANGUNAN JAYA\nSEMEN 1 SAK   90.000\nDPP   90.000\nPPN 11%   9.900\nTOTAL   99.900"_s,
         9900,
         11.0,
         {u"PPN 11 9900.00"_s},
         u"PPN"_s},
    };
    // The Turkish rate follows its sign and still sorts 18 before 8. The yen amounts have no
    // decimals, so 40 + 50 = 90. The rupiah 9.900 is 11% of 90.000, so it is read as 9900. The US
    // breakdown line is labelled Tax, while the receipt's label stays Sales Tax.
    for (const PrintedTaxCase &c : cases)
        expectPrintedTax(c);
}

// Receipts with several tax lines to add, a tax line repeated, and net figures or totals near the
// tax.
TEST(PrintedTaxTable, SeveralTaxLinesAddUpAndFiguresWithoutTheTaxAreNone)
{
    // Two "incl. tax" lines without a rate add 61 + 45 = 106 and leave the breakdown empty. GST
    // printed twice at 0.60 counts once. Net lines ("ex VAT", "Total HT") and a total "WITH SST @
    // 6%" are never taken as the tax, though they carry tax words.
    const QList<PrintedTaxCase> cases = {
        {"two lines of the tax included, without a rate",
         u"JP"_s,
         u"CAFE KOMOREBI\nSANDWICH   ¥823\n(incl. tax   ¥61)\nMUG   ¥495\n(incl. tax   ¥45)\nTOTAL   ¥1,318"_s,
         106,
         std::nullopt,
         {},
         u"Tax"_s},
        {"a tax line printed twice is one",
         u"AU"_s,
         u"HARBOUR BAKERY\nPIE   6.60\nTOTAL   6.60\nGST   0.60\nGST INCLUDED IN TOTAL   0.60\nEFTPOS   6.60"_s,
         0.60,
         std::nullopt,
         {},
         u"GST"_s},
        {"goods printed without the tax are the net, not the tax",
         u"GB"_s,
         u"OFFICE DIRECT\nDESK LAMP   100.00\nGoods (ex VAT)   100.00\nVAT 20%   20.00\nTotal   120.00"_s,
         20.00,
         20.0,
         {u"VAT 20 20.00"_s},
         u"VAT"_s},
        {"a total without the tax, and the tax on a line of its own",
         u"FR"_s,
         u"QUINCAILLERIE MARTIN\nPERCEUSE   60,00\nTotal HT   50,00\nTVA 20%   10,00\nTotal TTC   60,00"_s,
         10.00,
         20.0,
         {u"TVA 20 10.00"_s},
         u"TVA"_s},
        {"a tax included in a Singapore total",
         u"SG"_s,
         u"KOPI CORNER\nKAYA TOAST SET   10.00\nTOTAL   10.00\nincl. 9% GST   0.83"_s,
         0.83,
         9.0,
         {u"GST 9 0.83"_s},
         u"GST"_s},
        {"a total with the tax at its rate is no tax",
         u"MY"_s,
         u"KEDAI BUKU CERIA\nBUKU LATIHAN   18.87\nTOTAL WITH SST @ 6%   20.00\nSST 6%   1.13\nTOTAL   20.00"_s,
         1.13,
         6.0,
         {u"SST 6 1.13"_s},
         std::nullopt},
    };
    for (const PrintedTaxCase &c : cases)
        expectPrintedTax(c);
}

// Calls printedTaxTable directly, with the same number style as the comma style below and the
// receipt's total as third argument.
TEST(PrintedTaxTable, SumsOfTheColumns)
{
    // The Summe row repeats the column sums (2,52 + 2,44 = 4,96; 0,18 + 0,46 = 0,64; 2,70 + 2,90 =
    // 5,60), so it is not a third row. Net, tax and gross come out as those sums.
    const PrintedTaxTable table =
        printedTaxTable({u"MwSt   Netto   Steuer   Brutto"_s, u"A 7%   2,52   0,18   2,70"_s,
                         u"B 19%   2,44   0,46   2,90"_s, u"Summe   4,96   0,64   5,60"_s},
                        NumberStyle{true, false}, 5.60, u"DE"_s);
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.tax, 0.64);
    EXPECT_EQ(table.net, 4.96);
    EXPECT_EQ(table.gross, 5.60);
    EXPECT_EQ(table.label, u"MwSt"_s);
    // Two rows alike under one header are two rows; the tax line that adds
    // them up says their tax again.
    const QStringList invoice{u"Artikel   Netto   MwSt   Brutto"_s, u"Stuhl   50,00   9,50   59,50"_s,
                              u"Stuhl   50,00   9,50   59,50"_s, u"Tisch   200,00   38,00   238,00"_s,
                              u"Gesamt   357,00"_s};
    // Both Stuhl rows count: 9,50 + 9,50 + 38,00 = 57,00 tax and 59,50 + 59,50 + 238,00 = 357,00
    // gross.
    const PrintedTaxTable items = printedTaxTable(invoice, NumberStyle{true, false}, 357.00, u"DE"_s);
    EXPECT_EQ(items.rows.size(), 3);
    EXPECT_EQ(items.tax, 57.00);
    EXPECT_EQ(items.gross, 357.00);
    // The appended line's 57,00 equals the table's tax, so the tax stays 57.00 rather than
    // doubling. Its 19% becomes the rate, and the net is 50 + 50 + 200 = 300.
    const PrintedTaxTable withLine = printedTaxTable(invoice + QStringList{u"MwSt 19%   57,00"_s},
                                                     NumberStyle{true, false}, 357.00, u"DE"_s);
    EXPECT_EQ(withLine.tax, 57.00);
    EXPECT_EQ(withLine.rate, 19.0);
    EXPECT_EQ(withLine.net, 300.00);
    // Nothing printed: nothing read, and the region's rate is left to the caller.
    EXPECT_EQ(printedTaxTable({u"Brot   2,70"_s, u"Summe   2,70"_s}, NumberStyle{true, false}, 2.70, u"DE"_s),
              PrintedTaxTable{});
}

// Net figures marked as excluding the tax, and totals said to include it, standing beside a tax
// line.
TEST(PrintedTaxTable, FiguresWithoutTheTaxAndTotalsWithItAreNoTax)
{
    // In each receipt only the tax line's amount is the tax (16,53 + 3,47 = 20,00 for the Dutch
    // one), and its single rate becomes the receipt's.
    const QList<PrintedTaxCase> cases = {
        {"a Dutch total excluding the tax above the tax and the total including it",
         u"NL"_s,
         u"TUINCENTRUM DE EIK\nPOTGROND   20,00\nTotaal excl. BTW   16,53\nBTW 21%   3,47\n"
         "Totaal incl. BTW   20,00\nPIN   20,00"_s,
         3.47,
         21.0,
         {u"BTW 21 3.47"_s},
         u"BTW"_s},
        {"a German net figure above the tax",
         u"DE"_s,
         u"ELEKTRO BRAUN\nKabeltrommel   23,80\nNetto   20,00\nMwSt 19%   3,80\nGesamt   23,80"_s,
         3.80,
         19.0,
         {u"MwSt 19 3.80"_s},
         u"MwSt"_s},
        {"an Irish subtotal excluding the tax",
         u"IE"_s,
         u"CORNER BOOKS\nNOTEBOOK   12.30\nSubtotal excl. VAT   10.00\nVAT @ 23%   2.30\nTotal   12.30"_s,
         2.30,
         23.0,
         {u"VAT 23 2.30"_s},
         u"VAT"_s},
    };
    for (const PrintedTaxCase &c : cases)
        expectPrintedTax(c);

    // The number style used for the decimal-comma lines below, as in the tables above.
    const NumberStyle comma{true, false};
    // "excl." names the net, whatever amount it stands beside.
    const PrintedTaxTable dutch =
        printedTaxTable({u"Totaal excl. BTW   16,53"_s, u"BTW 21%   3,47"_s, u"Totaal incl. BTW   20,00"_s},
                        comma, 20.00, u"NL"_s);
    EXPECT_EQ(dutch.tax, 3.47);
    // The tax comes from the BTW line, while the "excl." line supplies the net.
    EXPECT_EQ(dutch.net, 16.53);
    // A total that includes the tax at its rate is no tax, even when no
    // total was read to weigh it against.
    const PrintedTaxTable included = printedTaxTable(
        {u"Summe inkl. 19% MwSt   10,00"_s, u"darin MwSt   1,60"_s}, comma, std::nullopt, u"DE"_s);
    // With no total passed in, the 10,00 of the "inkl." line is still rejected, and the tax is the
    // 1,60 of the "darin" line.
    EXPECT_EQ(included.tax, 1.60);
}
