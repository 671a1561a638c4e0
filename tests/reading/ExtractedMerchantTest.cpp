#include "kestova/reading/ExtractedMerchant.h"
#include "kestova/reading/AddressShapes.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

QStringList padded(qsizetype before, const QStringList &lines)
{
    QStringList out;
    for (qsizetype i = 0; i < before; ++i)
        out.append(u"-- %1 --"_s.arg(i));
    return out + lines;
}

} // namespace

TEST(ExtractMerchant, Examples)
{
    struct Case {
        const char *what;
        QStringList lines;
        std::optional<QString> name;
        double score;
    };
    const Case cases[] = {
        {"empty", {}, std::nullopt, 0.0},
        {"first line", {u"Blue Door Books"_s, u"Widget 4.00"_s}, u"Blue Door Books"_s, 2.0},
        {"greeting beats plain lines",
         {u"Fresh Market"_s, u"Welcome to Pine Street Deli"_s, u"Welcome to Other Place"_s},
         u"Pine Street Deli"_s,
         5.0},
        {"greeting in any case", {u"YOUR STORE: Corner Hardware"_s}, u"Corner Hardware"_s, 5.0},
        {"line 7 too low", padded(7, {u"Blue Door Books"_s}), std::nullopt, 0.95},
        {"line 7 above an address", padded(7, {u"Blue Door Books"_s, u"123 Main Street"_s}),
         u"Blue Door Books"_s, 2.95},
        {"line 12 above a phone", padded(12, {u"Blue Door Books"_s, u"(555) 123-4567"_s}),
         u"Blue Door Books"_s, 2.0},
        {"section word ends the search", {u"PRODUCE"_s, u"Blue Door Books"_s}, std::nullopt, 0.0},
        {"two-line name above an address",
         {u"ACME"_s, u"Hardware Co"_s, u"123 Main Street"_s},
         u"ACME Hardware Co"_s,
         4.0},
        {"closing phrase capped",
         {u"Thanks for shopping with us"_s, u"(555) 123-4567"_s},
         u"Thanks for shopping with us"_s,
         3.0},
        {"brand from web domain",
         {u"ACMESTORE.COM"_s, u"Item 1.00"_s, u"Shop Acmestore online"_s, u"Acmestore rewards"_s},
         u"Acmestore"_s,
         2.0},
        {"one capitalised mention is not enough",
         {u"acmestore.com"_s, u"Item 1.00"_s, u"Acmestore"_s},
         std::nullopt,
         0.0},
    };
    for (const Case &c : cases) {
        const ExtractedMerchant got = extractMerchant(c.lines);
        EXPECT_EQ(got.name, c.name) << c.what;
        EXPECT_NEAR(got.score, c.score, 1e-9) << c.what;
    }
}

TEST(ExtractMerchant, NonNameLinesAreNeverReturned)
{
    const QStringList rejected{u"Store # 0042"_s,
                               u"03/15/2024 10:22"_s,
                               u"123 Main Street"_s,
                               u"(555) 123-4567"_s,
                               u"AB12CD34"_s,
                               u"Coffee 4.50"_s,
                               u"X Large"_s,
                               u"Large X"_s,
                               u"5 Guys"_s,
                               u"12/05-2024"_s,
                               u"12345 Route"_s,
                               u"March 5, 2024"_s,
                               u"Thank you"_s,
                               u"Date: today"_s,
                               u"shop.example.com"_s,
                               u"Springfield, IL 62701"_s,
                               u"ab"_s,
                               u"14 APR 2019 09:52"_s,
                               u"Sat, 12.10.2024 14:02"_s,
                               u"2024-03-05 09:15:00"_s,
                               u"COMPANY NO : 1203456-P"_s,
                               u"GST REG NO : 0001 2345 6789"_s,
                               u"USt-IdNr.: DE 123456789"_s,
                               u"(48213-M)"_s};
    for (const QString &line : rejected) {
        const ExtractedMerchant got = extractMerchant({line});
        EXPECT_FALSE(got.name.has_value()) << line.toStdString();
    }
}

TEST(ExtractMerchant, SplitNameJoinsTheLineAbove)
{
    // Line 2 is two lines above the address and wins; the name line above joins it
    // (the first line holds a money word, so it is no name candidate).
    EXPECT_EQ(extractMerchant(
                  {u"Totally Unrelated"_s, u"Blue"_s, u"Heron"_s, u"03/15/2024"_s, u"123 Main Street"_s})
                  .name,
              u"Blue Heron"_s);
    // When the line above that is a name candidate too, the best line still stays part of the name.
    EXPECT_EQ(
        extractMerchant({u"Fine Foods"_s, u"Blue"_s, u"Heron"_s, u"03/15/2024"_s, u"123 Main Street"_s}).name,
        u"Blue Heron"_s);
    // A next line that starts like a phrase ("at the ...") is not joined.
    EXPECT_EQ(extractMerchant({u"Mooncake"_s, u"at the plaza"_s, u"123 Main Street"_s}).name, u"Mooncake"_s);
}

TEST(ExtractMerchant, OneWordNameCompletedFromTheText)
{
    const ExtractedMerchant got =
        extractMerchant({u"Kestrel"_s, u"Welcome back"_s, u"Kestrel Outfitters member"_s,
                         u"Thank you for visiting Kestrel outfitters"_s});
    EXPECT_EQ(got.name, u"Kestrel Outfitters"_s);
    EXPECT_NEAR(got.score, 2.0, 1e-9);
}

TEST(MerchantPredicates, NameAndAddressShapes)
{
    EXPECT_TRUE(looksLikeNameLine(u"Joe's Diner"_s));
    EXPECT_FALSE(looksLikeNameLine(u"ab"_s));
    EXPECT_FALSE(looksLikeNameLine(QString(31, u'a')));
    EXPECT_FALSE(looksLikeNameLine(u"Receipt Copy"_s));
    EXPECT_FALSE(looksLikeNameLine(u"A1B2C3D4"_s));
    EXPECT_TRUE(isMerchantNameCandidate(u"Blue Heron"_s));
    EXPECT_FALSE(isMerchantNameCandidate(u"Cash Register"_s));
    EXPECT_TRUE(looksLikeAddress(u"42 Harbor Blvd"_s));
    EXPECT_TRUE(looksLikeAddress(u"Austin, Texas 78701"_s));
    EXPECT_FALSE(looksLikeAddress(u"(555) 123-4567"_s));
    EXPECT_TRUE(looksLikeAddressOrPhone(u"Tel 555.123.4567"_s));
}

TEST(MerchantPredicates, StreetWordsAndOutsideLinesWordByWord)
{
    // A listed word counts only as a whole word; the street endings only at
    // the end of one, "str." only with no letter or digit after its point.
    // Lines beyond ASCII go through the full pattern.
    struct Case {
        QString line;
        bool street;
        bool outside;
    };
    const Case cases[] = {
        {u"12 Jalan Bukit"_s, true, false},
        {u"1st Floor"_s, true, false},
        {u"1st"_s, false, false},
        {u"ST-JOHN"_s, true, false},
        {u"st_john"_s, false, false},
        {u"Hauptstr. 5"_s, true, false},
        {u"Hauptstr.5"_s, false, false},
        {u"HAUPTSTR."_s, true, false},
        {u"Damstraat 7"_s, true, false},
        {u"Wegener"_s, false, false},
        {u"Kungsvägen 5"_s, true, false},
        {u"Hauptstraße"_s, true, false},
        {u"TEL: 03-1234"_s, false, true},
        {u"NO.5: JALAN"_s, true, false},
        {u"ABC:"_s, false, false},
        {u"ABC: "_s, false, false},
        {u"a:b"_s, false, true},
        {u"info@shop"_s, false, true},
        {u"WWW.SHOP.MY"_s, false, true},
        {u"Https://x"_s, false, true},
        {u"ABC Co."_s, false, true},
        {u"ABC Co.X"_s, false, false},
        {u"ABC Co.Ltd"_s, false, true},
        {u"Cardiff Place"_s, true, false},
        {u"POS 3"_s, false, true},
        {u"Café Tél"_s, false, false},
        {u"Café Tel"_s, false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hasStreetWord(c.line), c.street) << qPrintable(c.line);
        EXPECT_EQ(isOutsideAddress(c.line), c.outside) << qPrintable(c.line);
    }
}

TEST(MerchantPredicates, PostcodeShapesInAnyScript)
{
    // The shapes that open with a letter are looked for only where a line
    // holds three digits in a row or a capital right before a digit; a line
    // beyond ASCII is held to the same.
    struct Case {
        QString line;
        bool postcode;
    };
    const Case cases[] = {
        {u"Leeds LS1 4AP"_s, true},     {u"Café Bonté, Leeds LS1 4AP"_s, true},
        {u"Québec QC G1R 4P5"_s, true}, {u"Zürich 8001"_s, true},
        {u"8001 Zürich"_s, true},       {u"411 06 Göteborg"_s, true},
        {u"90-001 Łódź"_s, true},       {u"〒150-0043 渋谷区"_s, true},
        {u"Straße LS 1 4AP"_s, false},  {u"KDV DAHİL 1,00 İADE 2,00"_s, false},
        {u"ÇAY 12 34 SİMİT"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPostcodeLine(c.line), c.postcode) << qPrintable(c.line);
}

TEST(BrandNameFromWebDomains, CountsAndDisplayForm)
{
    EXPECT_EQ(brandNameFromWebDomains({u"no domain here"_s, u"Acmestore Acmestore"_s}), std::nullopt);
    // Title case replaces all capitals for display.
    EXPECT_EQ(brandNameFromWebDomains({u"acmestore.com"_s, u"ACMESTORE"_s, u"Acmestore"_s}), u"Acmestore"_s);
    // Domain stop words and short keys never count.
    EXPECT_EQ(brandNameFromWebDomains({u"rewards.acme.com"_s, u"Rewards Rewards"_s}), std::nullopt);
    EXPECT_EQ(brandNameFromWebDomains({u"abc.com"_s, u"Abc Abc"_s}), std::nullopt);
    // Equal counts: the longer key wins.
    EXPECT_EQ(brandNameFromWebDomains({u"bluestore.net"_s, u"Blue Blue Bluestore Bluestore"_s}),
              u"Bluestore"_s);
}

TEST(ExtractMerchant, GreetingNameIsJoinedWithoutTheGreeting)
{
    // A one-word greeted name below a name-like line: the join takes the greeted
    // name, never the greeting words around it.
    const ExtractedMerchant got = extractMerchant({u"Save Money"_s, u"Welcome to Walmart"_s});
    EXPECT_EQ(got.name, u"Save Money Walmart"_s);
    EXPECT_NEAR(got.score, 5.0, 1e-9);
}

// Receipts of the day-first regions name the registered business, with its
// legal form, above the address; a person's name or a brand line above it and
// the address lines below it are not the merchant, and the registration number
// printed in brackets after the name is not part of it. Registration and tax
// number lines may stand between the name and the address; a registration
// number directly below a line marks it as the registered name.
TEST(ExtractMerchant, RegisteredNamesAndRegionalAddresses)
{
    struct Case {
        const char *what;
        QStringList lines;
        std::optional<QString> name;
    };
    const QList<Case> cases = {
        {"legal form outranks the line above",
         {u"TAN AH KOW"_s, u"KEDAI BUKU MAJU SDN BHD"_s, u"12345-W"_s, u"DOCUMENT NO : QX07"_s},
         u"KEDAI BUKU MAJU SDN BHD"_s},
        {"the line above a regional address block",
         {u"TAN AH KOW"_s, u"KEDAI RUNCIT MAJU"_s, u"(12345-W)"_s, u"NO.5, JALAN KENANGA 18,"_s,
          u"86000 KLUANG"_s},
         u"KEDAI RUNCIT MAJU"_s},
        {"an address start line is never the name",
         {u"NO. 14B, JALAN KENARI BARU"_s, u"34000 TAIPING"_s, u"Pen 2.00"_s},
         std::nullopt},
        {"registration number in brackets dropped",
         {u"MAJU MART S/B (734218-X)"_s, u"LOT 5, JALAN BESAR,"_s, u"43000 KAJANG"_s},
         u"MAJU MART S/B"_s},
        {"German legal form",
         {u"Filiale 12"_s, u"Backhaus Klein GmbH"_s, u"Hauptstr. 12"_s, u"10115 Berlin"_s},
         u"Backhaus Klein GmbH"_s},
        {"registration and tax number lines between the name and its address",
         {u"PAK ALI"_s, u"RESTORAN SRI MAJU"_s, u"CO. NO : 123456-A"_s, u"GST REG NO : 0012 3456 7890"_s,
          u"LOT 7, JALAN MAWAR 3,"_s, u"43000 KAJANG"_s},
         u"RESTORAN SRI MAJU"_s},
        {"a date and time line is not the name",
         {u"TOKO MAJU SDN BHD"_s, u"05 MAR 2024 18:24"_s, u"(123456-A)"_s, u"NO. 5, JALAN MAWAR,"_s,
          u"43000 KAJANG"_s},
         u"TOKO MAJU SDN BHD"_s},
        {"the registered name under a brand line",
         {u"FRESH BAKES"_s, u"KEDAI ROTI MAJU"_s, u"(654321-K)"_s, u"NO. 5, JALAN MAWAR,"_s,
          u"43000 KAJANG"_s},
         u"KEDAI ROTI MAJU"_s},
        {"a labelled phone in a national shape",
         {u"Mini Mart"_s, u"Receipt"_s, u"Corner Deli"_s, u"TEL: 03-4021 7735"_s},
         u"Corner Deli"_s},
        {"initials joined by an ampersand", {u"B & Q CAFE"_s, u"NO. 5, JALAN MAWAR,"_s}, u"B & Q CAFE"_s},
        {"a stray colon recognised at the end of an address line",
         {u"UNI MART SDN BHD"_s, u"17 Sep 2019 20:41"_s, u"(123456-A)"_s,
          u"9, Jalan Mawar 3/2,Kawasan Perusahaan:"_s, u"Ulu Tiram,81800 Johor Bahru"_s},
         u"UNI MART SDN BHD"_s},
        {"a numbered premises line whose street word recognition garbled",
         {u"K & L CAFE"_s, u"a   (1234567\" P)"_s, u"GST NO. : 001234567890"_s,
          u"NO.8, JA. AN SS2/7,PETALING JAYA"_s, u"SELANGOR DARUL EHSAN"_s, u"TEL : 012-345 6789"_s},
         u"K & L CAFE"_s},
        {"a numbered premises line is never the name",
         {u"LOT 12A, KOMPLEKS MAJU"_s, u"Pen 2.00"_s},
         std::nullopt},
        {"a name broken inside brackets",
         {u"HARDWARE MAJU (TAMAN"_s, u"JAYA) SDN BHD"_s, u"(123456-A)"_s, u"NO. 5, JALAN MAWAR,"_s},
         u"HARDWARE MAJU (TAMAN JAYA) SDN BHD"_s},
        // What recognition does to the lines around a registered name.
        {"one damaged letter of the company form is read as the form",
         {u"KEDAI MAJU SON BHD"_s, u"(123456-A)"_s, u"NO. 5, JALAN MAWAR,"_s},
         u"KEDAI MAJU SDN BHD"_s},
        {"in the name's own case",
         {u"Kedai Maju Sdn Bad"_s, u"NO. 5, JALAN MAWAR,"_s},
         u"Kedai Maju Sdn Bhd"_s},
        {"two damaged letters are left as read",
         {u"KEDAI MAJU SUN BAD"_s, u"NO. 5, JALAN MAWAR,"_s},
         u"KEDAI MAJU SUN BAD"_s},
        {"a label colon read as a semicolon",
         {u"Morning Bakes"_s, u"Kedai Roti Maju Sdn Bhd"_s, u"Company no ; 1234567-K"_s,
          u"GST Reg no ; 0000 1234 5678"_s, u"Lot 5, Jalan Mawar, 43000 Kajang"_s},
         u"Kedai Roti Maju Sdn Bhd"_s},
        {"a bracketed number whose first digit was read as a letter",
         {u"158"_s, u"Restoran Maju Sdn Bhd"_s, u"(B1234-M)"_s, u"Licensee of Maju Burgers"_s,
          u"Level 6, Bangunan Maju, Damansara"_s, u"No.8, Jalan Mawar 14/22,46100 Petaling Jaya"_s},
         u"Restoran Maju Sdn Bhd"_s},
        {"a registration number with a letter for a digit is no name, nor a premises line with a stray colon",
         {u"tan ah kow"_s, u"KEDAI BUKU MAJU SDN BHD"_s, u"789H7-W"_s, u"NO.5: 61,63 & 65, JALAN MAWAR 12,"_s,
          u"TAMAN MAJU,"_s, u"86000 KLUANG"_s},
         u"KEDAI BUKU MAJU SDN BHD"_s},
        {"a state line is no name", {u"Pen 2.00"_s, u"SELANGOR"_s, u"TEL: 03-1234567"_s}, std::nullopt},
        {"a street line opening with its street word is no name",
         {u"KEDAI MAJU CO. (M) BHD (123456-H)"_s, u"GRD FLR, MAJU MALL"_s, u"JLN MAWAR, TAMAN MAJU"_s,
          u"CHERAS, 56100 KUALA LUMPUR"_s},
         u"KEDAI MAJU CO. (M) BHD"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(extractMerchant(c.lines).name, c.name) << c.what;
    }
}
