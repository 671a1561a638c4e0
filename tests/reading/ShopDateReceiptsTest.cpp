// The shop and the date of whole receipts of many regions, read as the quick
// parse reads them. Every receipt here is invented.
#include "kestova/reading/OCRTextCleanup.h"
#include "kestova/reading/QuickParse.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

// One whole receipt for quickParse: `what` labels the case in failure output, `region` is a
// country code read as Latin-1, `text` is UTF-8 with its lines split by newlines, and `merchant`
// is the exact name expected back.
struct ShopCase {
    const char *what;
    const char *region;
    const char *text;
    const char *merchant;
};

// The shop is the brand printed at the head, or the company at the foot when
// the head shows only a branch and its address; a street with its number, a
// postcode and town, a branch or till number and the person who served are
// never the shop.
TEST(ShopOfReceipts, BrandOrCompanyNeverStreetBranchOrPerson)
{
    // The cases cover three layouts. In the first, the brand heads the receipt above branch and
    // address lines. In the second, the head holds only a branch, street and town, so the name
    // must come from a company line with its legal form at the foot. In the third, a foot company
    // line carries its address after commas or middle dots, and only the part before the first
    // separator is expected.
    const ShopCase cases[] = {
        {"German bakery: brand, branch, street, town", "DE",
         "BÄCKEREI SONNENKORN\nFiliale 212\nLindenstr. 14\n80331 München\nTel. 089 1234567\n"
         "Roggenbrot 3,20 A\nButterbrezel 1,10 A\nSumme EUR 4,30\nBar 5,00\nRückgeld 0,70\n"
         "Es bediente Sie: Anna Berger\nSonnenkorn Backwaren GmbH & Co. KG\nUSt-IdNr. DE123456789\n",
         "BÄCKEREI SONNENKORN"},
        {"German market whose head shows only its branch", "DE",
         "Filiale 0815\nBahnhofstraße 7\n60311 Frankfurt am Main\nKasse 2 Bon 4711\n"
         "Apfelsaft 1,49 B\nVollkornnudeln 0,99 B\nHaferflocken 1,29 B\nSUMME EUR 3,77\nEC-Karte 3,77\n"
         "Vielen Dank für Ihren Einkauf\nGrünmarkt Handels GmbH\nIndustriestr. 40\n50667 Köln\n",
         "Grünmarkt Handels GmbH"},
        {"a company line carrying its address at the foot", "DE",
         "Filiale 0815\nBahnhofstraße 7\n60311 Frankfurt am Main\nApfelsaft 1,49 B\nSUMME EUR 1,49\n"
         "Bar 2,00\nGrünmarkt Handels GmbH, Industriestr. 40, 50667 Köln\n",
         "Grünmarkt Handels GmbH"},
        {"a Swiss company line with its address after dots", "CH",
         "Kasse 3\nGipfeli 2.40\nTotal CHF 2.40\nAlpenkäse AG · Bahnhofplatz 2 · 8001 Zürich\n",
         "Alpenkäse AG"},
        {"a florist's owner between the brand and the address", "DE",
         "Blumen Vogel\nInh. Petra Vogel\nMarktplatz 3\n72070 Tübingen\nTulpen 12,50\nSumme 12,50\n",
         "Blumen Vogel"},
        {"the served-by line in the head", "AT",
         "Kaffeehaus Steiner\nEs bediente Sie: Lukas\nHerrengasse 5\n1010 Wien\nMelange 4,20\nSumme 4,20\n",
         "Kaffeehaus Steiner"},
        {"French shop number and cashier, company at the foot", "FR",
         "Magasin 045\n12 rue de la République\n69002 Lyon\nCaissier: Julien\nComté 250g 6,90\n"
         "Baguette 1,10\nTOTAL EUR 8,00\nCB 8,00\nFromagerie Delaunay SARL\n",
         "Fromagerie Delaunay SARL"},
        {"Dutch bakery with its branch and helper", "NL",
         "Bakkerij De Molen\nFiliaal 23\nKerkstraat 12\n1012 AB Amsterdam\nU werd geholpen door: Sanne\n"
         "Volkoren brood 2,95\nTotaal 2,95\nPin 2,95\n",
         "Bakkerij De Molen"},
        {"Swiss cheese shop: street and town only at the head", "CH",
         "Bahnhofplatz 2\n8001 Zürich\nKasse 3\nGruyère 200g 7.80\nTotal CHF 7.80\nBar 10.00\n"
         "Rückgeld 2.20\nAlpenkäse Müller AG\n",
         "Alpenkäse Müller AG"},
        {"Swedish shop with its store number and cashier", "SE",
         "Storgatan 5\n111 22 Stockholm\nButik 1234\nKassör: Erik\nKaffe 500g 54,90\nTotalt 54,90\n"
         "Kort 54,90\nLindqvist Livs AB\n",
         "Lindqvist Livs AB"},
        {"British branch and server, company at the foot", "GB",
         "Branch 117\n14 High Street\nBristol BS1 4DJ\nServed by: Tom\nPaperback 8.99\nTOTAL 8.99\n"
         "CARD 8.99\nHarbourside Books Ltd\n",
         "Harbourside Books Ltd"},
        {"US store number and cashier under the brand", "US",
         "MAPLE HARDWARE\nStore 0412\n1420 Elm Street\nSpringfield, IL 62704\nCashier: Mike\n"
         "Hammer 12.00\nSubtotal 12.00\nSales Tax 0.75\nTotal 12.75\n",
         "MAPLE HARDWARE"},
        {"Italian shop: via and cashier, company at the foot", "IT",
         "Negozio 12\nVia Garibaldi 21\n20121 Milano\nCassiere: Marco\nPane 2,40\nTOTALE EURO 2,40\n"
         "Forno Bianchi S.r.l.\n",
         "Forno Bianchi S.r.l."},
        {"Spanish shop: calle and who served, company at the foot", "ES",
         "Tienda 102\nCalle Mayor 5\n28013 Madrid\nLe atendió: Lucía\nBarra de pan 0,90\nTOTAL 0,90\n"
         "Panadería Ruiz S.L.\n",
         "Panadería Ruiz S.L."},
        {"Polish shop: ul. and cashier, company at the foot", "PL",
         "Sklep nr 45\nul. Długa 12\n00-950 Warszawa\nKasjer: Anna Nowak\nChleb 4,50 A\nSUMA PLN 4,50\n"
         "Piekarnia Kowalski Sp. z o.o.\n",
         "Piekarnia Kowalski Sp. z o.o."},
        {"Turkish branch and cashier, company at the foot", "TR",
         "Şube 14\nAtatürk Cad. No: 15\n34000 İstanbul\nKasiyer: Ayşe\nEkmek 10,00\nTOPLAM 10,00\n"
         "Yıldız Gıda A.Ş.\n",
         "Yıldız Gıda A.Ş."},
        {"Indian shop's address under its brand", "IN",
         "SHARMA TRADERS\nShop No. 12, MG Road\nBengaluru 560001\nCashier: Ravi\nRice 5kg 320.00\n"
         "Total 320.00\n",
         "SHARMA TRADERS"},
        {"Indonesian branch, company named first", "ID",
         "Cabang 21\nJl. Sudirman No. 5\nJakarta 10220\nKasir: Dewi\nKopi 25.000\nTOTAL 25.000\n"
         "PT Sumber Rejeki\n",
         "PT Sumber Rejeki"},
        {"Japanese brand above an address written without blanks", "JP",
         "さくらマート\n東京都渋谷区道玄坂1-2-3\nTEL 03-1234-5678\n担当 山田\nおにぎり ¥150\n合計 ¥150\n",
         "さくらマート"},
        {"Korean address and clerk, company at the foot", "KR",
         "서울특별시 강남구 테헤란로 123\n담당자: 김민수\n김밥 3,000\n합계 3,000\n(주)한빛마트\n",
         "(주)한빛마트"},
    };
    // Every case is parsed with empty hints, so only the text and the region decide the result;
    // EXPECT rather than ASSERT lets one failing case report and the loop go on to the next.
    for (const ShopCase &c : cases) {
        const ParsedReceipt r =
            quickParse(QString::fromUtf8(c.text), ParseHints::empty(), QString::fromLatin1(c.region));
        // Both sides are compared as UTF-8 std::string, so a mismatch prints readable names even
        // for accented, Japanese or Korean shops.
        EXPECT_EQ(r.merchant.toStdString(), std::string(c.merchant)) << c.what;
    }
}

// One receipt for the date checks, with the same `what`, `region` and `text` roles as ShopCase.
struct DateCase {
    const char *what;
    const char *region;
    const char *text;
    // The date is expected as a yyyy-MM-dd string; std::nullopt means quickParse must report no
    // date at all.
    std::optional<QString> date;
};

// The array is taken by reference so that N is deduced and the loop sees every element, which a
// decayed pointer would not allow.
template <size_t N> void expectDates(const DateCase (&cases)[N])
{
    for (const DateCase &c : cases) {
        const ParsedReceipt r =
            quickParse(QString::fromUtf8(c.text), ParseHints::empty(), QString::fromLatin1(c.region));
        // A failure names the case through `what`, and the loop goes on with the remaining cases.
        EXPECT_EQ(r.date, c.date) << c.what;
    }
}

// A printed date survives one blank or comma that recognition put between
// its parts; a price, a time or a number with two stray characters is no
// date.
TEST(DateOfReceipts, OneStrayCharacterBetweenTheParts)
{
    // Each positive case has exactly one blank or comma at one separator, in day-first,
    // month-first (US) and year-first (KR, JP) order. The region decides the order, so the US case
    // reads its second number as the day. The negative cases mark where the tolerance stops: two
    // stray characters, commas at both separators, a numbered line followed by a price, a comma
    // amount followed by a number, a time, and a due-date label that vetoes a date that would
    // otherwise be read.
    const DateCase cases[] = {
        {"a blank after the first point", "DE", "Bäckerei Sonne\n04. 04.2020 08:12\nBrot 3,20\nSumme 3,20\n",
         u"2020-04-04"_s},
        {"a comma for the second point", "DE", "Bäckerei Sonne\nDatum 04.04,2020\nBrot 3,20\nSumme 3,20\n",
         u"2020-04-04"_s},
        {"a blank before the second point", "CH", "Kiosk Lindenhof\n17.03 .2021\nZeitung 3.50\nTotal 3.50\n",
         u"2021-03-17"_s},
        {"a blank after a slash", "FR", "Épicerie du Coin\n05/ 11/2019 18:40\nLait 1,15\nTotal 1,15\n",
         u"2019-11-05"_s},
        {"a blank before a dash", "NL", "Bakkerij Zon\n23 -06-2022\nBrood 2,95\nTotaal 2,95\n",
         u"2022-06-23"_s},
        {"a comma in a Polish date", "PL", "Sklep Osiedlowy\nData: 12.09,2023\nChleb 4,50\nSuma 4,50\n",
         u"2023-09-12"_s},
        {"a blank after a Turkish date's point", "TR",
         "Bakkal Yıldız\n01.02. 2024 09:05\nEkmek 10,00\nToplam 10,00\n", u"2024-02-01"_s},
        {"year first with a blank", "KR", "한빛마트\n2021-08- 14 12:30\n김밥 3,000\n합계 3,000\n",
         u"2021-08-14"_s},
        {"year first with a comma", "JP", "さくらマート\n2022.10,05\nおにぎり ¥150\n合計 ¥150\n",
         u"2022-10-05"_s},
        {"month first in the US", "US", "Corner Deli\n03/ 15/2024\nBagel 2.50\nTotal 2.50\n",
         u"2024-03-15"_s},
        {"a clean date elsewhere still counts", "DE",
         "Café Morgen\nDatum: 02.05.2023\nKaffee 2,80\nSumme 2,80\n", u"2023-05-02"_s},
        {"a price after a numbered line is no date", "DE", "Café Morgen\n3. 12.99\nSumme 12,99\n",
         std::nullopt},
        {"an amount with a comma is no date", "FR", "Épicerie\nTotal 2,50 12.2020 points\n", std::nullopt},
        {"two stray characters are too many", "DE", "Café Morgen\n04. 04, 2020\nSumme 2,80\n", std::nullopt},
        {"a time is no date", "GB", "Corner Café\n12. 30.50\nTotal 4.50\n", std::nullopt},
        {"commas for both points", "DE", "Café Morgen\n04,04,2020\nSumme 2,80\n", std::nullopt},
        {"a due date stays vetoed", "DE", "Rechnung\nFällig am 04. 05.2020\nSumme 2,80\n", std::nullopt},
    };
    // The same driver serves both date tests.
    expectDates(cases);
}

// Dates written with the month's name in the regions' languages.
TEST(DateOfReceipts, MonthNamesOfTheRegions)
{
    // Month names appear spelled out, shortened with a point, in capitals, in the Polish genitive
    // and with Turkish letters; the last case is a word in a line that ends with a price, and it
    // must give no date.
    const DateCase cases[] = {
        {"German", "DE", "Laden\n15. März 2024\nSumme 2,80\n", u"2024-03-15"_s},
        {"French", "FR", "Boutique\n3 févr. 2023\nTotal 2,80\n", u"2023-02-03"_s},
        {"Spanish", "ES", "Tienda\n21 ENE 2022 10:15\nTotal 2,80\n", u"2022-01-21"_s},
        {"Dutch", "NL", "Winkel\n7 mei 2021\nTotaal 2,80\n", u"2021-05-07"_s},
        {"Polish genitive", "PL", "Sklep\n9 października 2020\nSuma 2,80\n", u"2020-10-09"_s},
        {"Turkish in capitals", "TR", "Bakkal\n12 AĞUSTOS 2023\nToplam 2,80\n", u"2023-08-12"_s},
        {"Malay", "MY", "Kedai\n5 OGOS 2019\nJumlah 2.80\n", u"2019-08-05"_s},
        {"a set of goods is no date", "GB", "Shop\n1 SET 12.00\nTotal 12.00\n", std::nullopt},
    };
    expectDates(cases);
}

// Recognition reads a block of labels and, apart, the block of their amounts;
// the labels of every region's language and their comma amounts join up.
TEST(ColumnLabelsOfRegions, LabelsJoinTheirAmounts)
{
    // `in` holds the lines as recognition returned them, the labels first and the amounts after;
    // `out` is what reattachAmountColumn must return.
    struct Case {
        const char *what;
        QStringList in;
        QStringList out;
    };
    // Each label is joined to its amount by three spaces, and the comma decimal becomes a point.
    // In the Dutch case, four amounts face three labels, and the first amount stays alone before
    // the joined lines, so amounts pair with labels from the end of the block. When no line is a
    // label, the lines come back untouched, commas included.
    const QList<Case> cases = {
        {"German",
         {u"Zwischensumme"_s, u"MwSt 19%"_s, u"Summe"_s, u"10,00"_s, u"1,90"_s, u"11,90"_s},
         {u"Zwischensumme   10.00"_s, u"MwSt 19%   1.90"_s, u"Summe   11.90"_s}},
        {"Dutch, with an amount before the block's own",
         {u"Subtotaal"_s, u"BTW"_s, u"Totaal"_s, u"4,00"_s, u"20,00"_s, u"1,80"_s, u"21,80"_s},
         {u"4.00"_s, u"Subtotaal   20.00"_s, u"BTW   1.80"_s, u"Totaal   21.80"_s}},
        {"Italian",
         {u"Imponibile"_s, u"IVA"_s, u"Totale"_s, u"8,20"_s, u"1,80"_s, u"10,00"_s},
         {u"Imponibile   8.20"_s, u"IVA   1.80"_s, u"Totale   10.00"_s}},
        {"item names are no labels",
         {u"Apfel"_s, u"Birne"_s, u"1,20"_s, u"0,90"_s},
         {u"Apfel"_s, u"Birne"_s, u"1,20"_s, u"0,90"_s}},
    };
    // Comparing whole QStringLists checks both the order and the count of the lines.
    for (const Case &c : cases)
        EXPECT_EQ(reattachAmountColumn(c.in), c.out) << c.what;
}

} // namespace
