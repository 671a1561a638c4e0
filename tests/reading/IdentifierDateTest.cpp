#include "kestova/reading/DocumentDate.h"
#include "kestova/reading/MappedIDs.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

TEST(BestTextResult, MarginConfidence)
{
    EXPECT_EQ(bestTextResult({}), TextResult{});
    EXPECT_DOUBLE_EQ(bestTextResult({{u"A"_s, 3.3, 0}}).confidence, 1.0);
    EXPECT_DOUBLE_EQ(bestTextResult({{u"A"_s, 1.5, 0}}).confidence, 0.8);
    // The same value found twice never competes with itself.
    const TextResult same = bestTextResult({{u"A"_s, 1.3, 4}, {u"A"_s, 3.3, 1}});
    EXPECT_DOUBLE_EQ(same.confidence, 1.0);
    EXPECT_EQ(same.lineIndex, 1);
    EXPECT_DOUBLE_EQ(same.score, 3.3);
    // A different value with the same score: the first found wins, at 0.3.
    const TextResult tie = bestTextResult({{u"A"_s, 2.0, 0}, {u"B"_s, 2.0, 1}});
    EXPECT_EQ(tie.value, u"A"_s);
    EXPECT_DOUBLE_EQ(tie.confidence, 0.3);
    EXPECT_DOUBLE_EQ(bestTextResult({{u"A"_s, 3.0, 0}, {u"B"_s, 1.5, 1}}).confidence, 0.5);
}

TEST(MapIDs, Examples)
{
    struct Case {
        QStringList lines;
        std::optional<QString> invoice;
        std::optional<QString> receipt;
    };
    const QList<Case> cases = {
        {{u"Invoice No: 10045"_s}, u"10045"_s, std::nullopt},
        {{u"Invoice # INV-2024-001"_s}, u"INV-2024-001"_s, std::nullopt},
        {{u"INVOICE"_s, u"A-77/3"_s}, u"A-77/3"_s, std::nullopt},
        {{u"INVOICE"_s, u"Total"_s}, std::nullopt, std::nullopt},
        {{u"Order #: A1B2C3"_s}, std::nullopt, u"A1B2C3"_s},
        {{u"order #: a1b2c3"_s}, std::nullopt, std::nullopt},
        {{u"Your order number"_s, u"W123456"_s}, std::nullopt, u"W123456"_s},
        {{u"Transaction ID: ABC123"_s}, std::nullopt, u"ABC123"_s},
        {{u"# 1234"_s}, std::nullopt, std::nullopt},
        {{u"Paid, # A1234"_s}, u"A1234"_s, std::nullopt},
        {{u"Ref No CODE"_s}, std::nullopt, std::nullopt},
        // A short label word is never the number: the number follows it.
        {{u"INV No.: 2086417"_s}, u"2086417"_s, std::nullopt},
        {{u"INV NR 5521-B"_s}, u"5521-B"_s, std::nullopt},
        {{u"Inv Num 88-12"_s}, u"88-12"_s, std::nullopt},
        {{u"Inv No."_s}, std::nullopt, std::nullopt},
        // "Number" in full is a stop word: the line gives no number at all.
        {{u"INV NUMBER 5521-B"_s}, std::nullopt, std::nullopt},
        {{u"INVOICE NUMBER 5521-B"_s}, u"5521-B"_s, std::nullopt},
        {{u"Receipt"_s, u"abc123"_s}, std::nullopt, std::nullopt},
        // Lines beyond ASCII are searched as they are.
        {{u"Café Müller  INVOICE: X-9981"_s}, u"X-9981"_s, std::nullopt},
        {{u"Bon № 12 · AUTH 7Q8W9E"_s}, std::nullopt, u"7Q8W9E"_s},
        {{u"iNvOiCe # zz-1"_s, u"TRANSACTION ID: T-4455"_s}, u"zz-1"_s, u"T-4455"_s},
        {{}, std::nullopt, std::nullopt},
        // A number holds a digit: the words of an all-capitals sentence are
        // none ("RECEIPT FOR", "ORDER TIME", "# SEE").
        {{u"PLEASE RETAIN THIS RECEIPT FOR EXCHANGES"_s}, std::nullopt, std::nullopt},
        {{u"ORDER TIME : 10:52"_s, u"REF NOTE"_s}, std::nullopt, std::nullopt},
        {{u"# SEE TERMS OVERLEAF"_s}, std::nullopt, std::nullopt},
        // A company registration number after the bare title, or after the
        // title on its line, is the shop's; a label naming the number keeps it.
        {{u"INVOICE"_s, u"654321-K"_s}, std::nullopt, std::nullopt},
        {{u"SIMPLIFIED TAX INVOICE 654321-K"_s}, std::nullopt, std::nullopt},
        {{u"INVOICE"_s, u"(654321-K)"_s, u"INVOICE NO: 88-1024"_s}, u"88-1024"_s, std::nullopt},
        {{u"Invoice No: 654321-K"_s}, u"654321-K"_s, std::nullopt},
        // A date is no document number.
        {{u"RECEIPT NO:"_s, u"20/11/2019"_s}, std::nullopt, std::nullopt},
        {{u"INVOICE"_s, u"2019-11-20"_s}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const MappedIDs ids = mapIDs(c.lines);
        EXPECT_EQ(ids.invoice.value, c.invoice) << c.lines.join(u'|').toStdString();
        EXPECT_EQ(ids.receipt.value, c.receipt) << c.lines.join(u'|').toStdString();
    }
}

// A number keeps its slashes, underscores and the digit groups printed one
// blank apart; a date, an amount or a word after it is no part of it. A
// shop's registration number, in any of its printed forms, is no
// document's number.
TEST(MapIDs, NumbersKeepTheirPartsAndRegistrationNumbersStayOut)
{
    struct Case {
        QStringList lines;
        std::optional<QString> invoice;
        std::optional<QString> receipt;
    };
    const QList<Case> cases = {
        {{u"Receipt No: KT4410/20931"_s}, std::nullopt, u"KT4410/20931"_s},
        {{u"Invoice No: INV_3308_77120"_s}, u"INV_3308_77120"_s, std::nullopt},
        {{u"TAX INVOICE 40917/2"_s}, u"40917/2"_s, std::nullopt},
        {{u"Ref No: 55_0193"_s}, std::nullopt, u"55_0193"_s},
        {{u"Receipt No: 0047 2291"_s}, std::nullopt, u"0047 2291"_s},
        {{u"Invoice No: QB7731 40028 Date: 04/09/2023"_s}, u"QB7731 40028"_s, std::nullopt},
        {{u"Invoice No: 88301 04/09/2023 14:05"_s}, u"88301"_s, std::nullopt},
        {{u"Order #: 5120 12.90"_s}, std::nullopt, u"5120"_s},
        {{u"Order #: 5120 2 ITEMS"_s}, std::nullopt, u"5120"_s},
        {{u"INV No.: 7705 1193"_s}, u"7705 1193"_s, std::nullopt},
        {{u"INVOICE"_s, u"QB7731_40028"_s}, u"QB7731_40028"_s, std::nullopt},
        {{u"RECEIPT NO:"_s, u"0047 2291"_s}, std::nullopt, u"0047 2291"_s},
        {{u"INVOICE"_s, u"JM0654321-T"_s}, std::nullopt, std::nullopt},
        {{u"INVOICE"_s, u"(654321-K)."_s}, std::nullopt, std::nullopt},
        {{u"TAX INVOICE: CA0012345-V"_s}, std::nullopt, std::nullopt},
        {{u"Paid, # SA0098765-W"_s}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const MappedIDs ids = mapIDs(c.lines);
        EXPECT_EQ(ids.invoice.value, c.invoice) << c.lines.join(u'|').toStdString();
        EXPECT_EQ(ids.receipt.value, c.receipt) << c.lines.join(u'|').toStdString();
    }
}

TEST(MapIDs, ScoresAndConfidence)
{
    const MappedIDs plain = mapIDs({u"Invoice No: 10045"_s});
    EXPECT_NEAR(plain.invoice.score, 3.3, 1e-9);
    EXPECT_DOUBLE_EQ(plain.invoice.confidence, 1.0);
    // "invoice #" finds INV-2024-001 (3.3), "inv" finds 2024-001 (2.3).
    const MappedIDs two = mapIDs({u"Invoice # INV-2024-001"_s});
    EXPECT_NEAR(two.invoice.confidence, 1.0 / 3.0, 1e-9);
    // A value on the line below its label scores 60 % of the weight and
    // reports the label's line.
    const MappedIDs below = mapIDs({u"Shop"_s, u"INVOICE"_s, u"A-77/3"_s});
    EXPECT_EQ(below.invoice.lineIndex, 1);
    EXPECT_NEAR(below.invoice.score, 0.9 + 0.3, 1e-9);
    const MappedIDs order = mapIDs({u"Your order number"_s, u"W123456"_s});
    EXPECT_DOUBLE_EQ(order.receipt.confidence, 0.8);
}

TEST(MapDate, Examples)
{
    struct Case {
        QStringList lines;
        std::optional<QString> date;
    };
    const QList<Case> cases = {
        {{u"Date: 03/15/2024"_s}, u"2024-03-15"_s},  {{u"Transaction Date 2024-03-15"_s}, u"2024-03-15"_s},
        {{u"Due Date: 04/15/2024"_s}, std::nullopt}, {{u"Expires 12/31/2026"_s}, std::nullopt},
        {{u"13/01/2024"_s}, u"2024-01-13"_s},        {{u"05/03/2024"_s}, u"2024-05-03"_s},
        {{u"12/31/24"_s}, u"2024-12-31"_s},          {{u"01-02-99"_s}, u"1999-01-02"_s},
        {{u"01/15/1985"_s}, std::nullopt},           {{u"01/15/2101"_s}, std::nullopt},
        {{u"04/31/2024"_s}, std::nullopt},           {{u"02/29/2024"_s}, u"2024-02-29"_s},
        {{u"02/29/2023"_s}, std::nullopt},           {{u"03/15-2024"_s}, std::nullopt},
        {{u"2012-03-15"_s}, u"2012-03-15"_s},        {{u"Mar 15, 2024"_s}, u"2024-03-15"_s},
        {{u"March 15 2024"_s}, u"2024-03-15"_s},     {{u"15 Mar 2024"_s}, u"2024-03-15"_s},
        {{u"15 SEPTEMBER 2024"_s}, u"2024-09-15"_s}, {{u"15 Marx 2024"_s}, std::nullopt},
        {{u"Nothing here"_s}, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mapDate(c.lines).value, c.date) << c.lines.join(u'|').toStdString();
    }
}

TEST(MapDate, LabelsZonesAndMargins)
{
    const TextResult labelled = mapDate({u"Date: 03/15/2024"_s});
    EXPECT_NEAR(labelled.score, 1.3, 1e-9);
    EXPECT_DOUBLE_EQ(labelled.confidence, 0.8);

    const TextResult order = mapDate({u"Order Date: 03/01/2024"_s, u"Ship date 03/05/2024"_s});
    EXPECT_EQ(order.value, u"2024-03-01"_s);
    EXPECT_NEAR(order.confidence, 2.0 / 3.0, 1e-9);

    // "updated" contains "date".
    EXPECT_NEAR(mapDate({u"Last updated 03/15/2024"_s}).score, 1.0 + 0.3, 1e-9);

    // The same day again further down does not compete.
    QStringList repeated = {u"Date: 03/15/2024"_s};
    for (int i = 0; i < 12; ++i) {
        repeated.append(u"Item %1   1.00"_s.arg(i));
    }
    repeated += {u"Total 12.00"_s, u"03/15/2024"_s};
    EXPECT_DOUBLE_EQ(mapDate(repeated).confidence, 0.8);
}

// Numeric dates are read in the order the receipt's region writes them: what
// the receipt prints decides first, the workspace region otherwise; a first
// number above 12 is a day everywhere.
TEST(MapDate, NumericDatesFollowTheRegion)
{
    struct Case {
        const char *what;
        QStringList lines;
        QString region;
        std::optional<QString> date;
    };
    const QList<Case> cases = {
        {"US reads month first", {u"Date: 05/03/2024"_s}, u"US"_s, u"2024-05-03"_s},
        {"GB reads day first", {u"Date: 05/03/2024"_s}, u"GB"_s, u"2024-03-05"_s},
        {"a day above 12 is a day in the US", {u"13/01/2024"_s}, u"US"_s, u"2024-01-13"_s},
        {"a month-first only date in a day-first region", {u"05/13/2024"_s}, u"DE"_s, u"2024-05-13"_s},
        {"German dots", {u"Datum 05.03.2024 14:22"_s}, u"DE"_s, u"2024-03-05"_s},
        {"two-digit year with dashes", {u"17-03-18 10:01"_s}, u"GB"_s, u"2018-03-17"_s},
        {"ringgit amounts show a day-first receipt",
         {u"DATE: 04/11/2017"_s, u"TOTAL RM 7.42"_s},
         u"US"_s,
         u"2017-11-04"_s},
        {"a consumption-tax name shows it too",
         {u"08/06/2018"_s, u"GST 6% 0.27"_s},
         u"US"_s,
         u"2018-06-08"_s},
        {"a sales-tax line shows a US receipt",
         {u"08/06/2018"_s, u"Sales Tax 0.27"_s},
         u"GB"_s,
         u"2018-08-06"_s},
        {"contradicting signs leave the region",
         {u"08/06/2018"_s, u"VAT 1.00"_s, u"Sales Tax 0.27"_s},
         u"GB"_s,
         u"2018-06-08"_s},
        {"year first with dots", {u"2019.04.17"_s}, u"DE"_s, u"2019-04-17"_s},
        {"month name with dashes", {u"25-Dec-2018"_s}, u"US"_s, u"2018-12-25"_s},
        {"month name and a two-digit year", {u"25DEC18 20:13"_s}, u"US"_s, u"2018-12-25"_s},
        {"a time is no year", {u"1 May 10:30"_s}, u"GB"_s, std::nullopt},
        {"an amount is no date", {u"Total 12.50"_s}, u"DE"_s, std::nullopt},
        {"mixed separators are no date", {u"05.03/2024"_s}, u"DE"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mapDate(c.lines, c.region).value, c.date) << c.what;
    }
    EXPECT_EQ(numericDateOrder(u"US"_s), DateOrder::monthFirst);
    EXPECT_EQ(numericDateOrder(u"MY"_s), DateOrder::dayFirst);
    EXPECT_EQ(shownDateOrder({u"Thank you"_s}), std::nullopt);
}

// Recognition breaks the separators of small printed dates; a broken date is
// read where a date label or a time of day vouches for it, and never out of
// amounts, quantities or phone numbers.
TEST(MapDate, DamagedSeparators)
{
    struct Case {
        const char *what;
        QStringList lines;
        QString region;
        std::optional<QString> date;
    };
    const QList<Case> cases = {
        {"a stray space after a dot, then a dash", {u"11. 07-19 09:12 POS1"_s}, u"GB"_s, u"2019-07-11"_s},
        {"a space for the first separator", {u"23 08- 19 18:05 T2"_s}, u"MY"_s, u"2019-08-23"_s},
        {"spaces only, labelled", {u"Date  : 04 10 2019"_s}, u"MY"_s, u"2019-10-04"_s},
        {"spaces before the separators", {u"Date 21 .11 .2019"_s}, u"DE"_s, u"2019-11-21"_s},
        {"a time with a broken colon vouches too", {u"07 09 2019 16: 00:43"_s}, u"GB"_s, u"2019-09-07"_s},
        {"month first in the US", {u"10 04 2019 08:30"_s}, u"US"_s, u"2019-10-04"_s},
        {"a clean date elsewhere wins", {u"Date 05 03 2019"_s, u"06/03/2019"_s}, u"GB"_s, u"2019-03-06"_s},
        {"neither label nor time", {u"11. 07-19"_s}, u"GB"_s, std::nullopt},
        {"a quantity and an amount before a time", {u"1 2.50 12:00"_s}, u"GB"_s, std::nullopt},
        {"amounts on a dated line", {u"Date 2 1.00 2.00"_s}, u"GB"_s, std::nullopt},
        {"a phone number", {u"Tel: 03 12 20 1234"_s}, u"MY"_s, std::nullopt},
        {"a phone number before a time", {u"03 6057 1377 10:30"_s}, u"MY"_s, std::nullopt},
        {"no real day", {u"Date 31 02 2019"_s}, u"GB"_s, std::nullopt},
        {"a due date stays vetoed", {u"Due date 11 07 2019"_s}, u"GB"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mapDate(c.lines, c.region).value, c.date) << c.what;
    }
}
