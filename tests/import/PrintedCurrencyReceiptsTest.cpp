// The currency a whole receipt is booked in: the one printed beside its
// amounts and its total, by symbol or code, as the import settles a parse.
// Every receipt here is invented.
#include "kestova/import/ReceiptInterpreter.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace Qt::StringLiterals;
namespace RI = kestova::ReceiptInterpreter;

namespace {

TEST(PrintedCurrencyReceipts, TheCurrencyBesideTheAmountsAndTheTotal)
{
    struct Case {
        const char *what;
        const char *region; // the workspace's home region
        const char *text;
        std::optional<QString> code; // none: the home currency
    };
    const Case cases[] = {
        // A stray symbol read inside a word, or beside one amount, against the
        // code printed beside the total.
        {"a pound sign in a misread word of a German receipt", "DE",
         "BÄCKEREI SONNE\nBR£TZEL 1,20 A\nKAFFEE 2,40 A\nSUMME EUR 3,60\nBAR EUR 5,00\n", std::nullopt},
        {"a misread pound sign beside one price, euros at the total", "DE",
         "Markt Sonne\nKaese £ 2,49\nBrot 1,20\nMilch 0,99\nSUMME EUR 4,68\n", std::nullopt},
        {"one stray yen beside a price, no mark at the total", "DE",
         "Markt Sonne\nBrot 1,20\nTomaten ¥ 2,49\nSUMME 3,69\n", std::nullopt},
        {"a yen sign read for a letter in a French receipt", "FR",
         "Boulangerie du Parc\nCAF¥ CRÈME 2,80\nTOTAL EUR 2,80\nCB EUR 2,80\n", std::nullopt},
        {"a Dutch receipt's euros with a stray yen beside a quantity", "NL",
         "Bakkerij Zon\n2 ¥ Krentenbol 1,80\nTotaal € 1,80\nPin € 1,80\n", std::nullopt},
        // A receipt of another currency, printed by code or symbol.
        {"euros printed as a code beside the total, for a US workspace", "US",
         "Café Lumière\nCroissant 2,40\nCafé 2,20\nTOTAL EUR 4,60\n", u"EUR"_s},
        {"euros beside every amount, a dollar conversion at the foot", "US",
         "Gasthaus Krone\nSchnitzel 14,90 €\nBier 4,20 €\nSumme 19,10 €\nca. $20.80\n", u"EUR"_s},
        {"francs beside the total, for a German workspace", "DE",
         "Bergbeck Zürich\nGipfeli 2.40\nTotal CHF 2.40\nBar CHF 5.00\n", u"CHF"_s},
        {"pounds for a Malaysian workspace", "MY", "Harbourside Books\nPaperback £8.99\nTOTAL £8.99\n",
         u"GBP"_s},
        {"yen written as a word after the amounts", "GB", "さくらマート\nおにぎり 150円\n合計 150円\n",
         u"JPY"_s},
        {"lira beside the total, for a US workspace", "US", "Bakkal Yıldız\nEkmek 10,00\nTOPLAM ₺10,00\n",
         u"TRY"_s},
        {"zloty by code, for a British workspace", "GB", "Sklep Osiedlowy\nChleb 4,50\nSUMA PLN 4,50\n",
         u"PLN"_s},
        {"rupees beside the total, for a German workspace", "DE",
         "Sharma Traders\nRice 320.00\nTotal ₹320.00\n", u"INR"_s},
        // The home currency by the region's own marks.
        {"ringgit at home, a stray yen elsewhere", "MY",
         "KEDAI MAJU\nPEN 2.00\nA.B.¥ 1\nTOTAL RM 2.00\nCASH RM 5.00\n", std::nullopt},
        {"kronor at home", "SE", "Lindqvist Livs\nKaffe 54,90 kr\nTotalt 54,90 kr\n", std::nullopt},
        {"lira at home by its letters", "TR", "Bakkal Yıldız\nEkmek 10,00 TL\nToplam 10,00 TL\n",
         std::nullopt},
        {"a symbol beside no amount decides nothing", "US", "Prices in €\nTotal 12.00\n", std::nullopt},
        {"no symbol at all", "DE", "Markt\nBrot 1,20\nSumme 1,20\n", std::nullopt},
    };
    for (const Case &c : cases) {
        ParsedReceipt parse;
        parse.amount = 1.0;
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(RI::detectPrintedCurrency(text, QString::fromLatin1(c.region)), c.code) << c.what;
        RI::settleParse(parse, text, QString::fromLatin1(c.region));
        if (c.code) {
            EXPECT_EQ(parse.currencyCode, c.code) << c.what;
        }
    }
}

} // namespace
