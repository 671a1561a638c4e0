/*
 * Checks the scoring layer of receipt recognition. bestTextResult picks a winner from scored
 * candidates and turns its lead over the best different value into a confidence. mapIDs finds
 * invoice and receipt numbers from labels, with the value on the same line or the line below.
 * mapDate finds one date and writes it as year-month-day. Expected scores and confidences are
 * fixed numbers, so any change to label weights, the next-line discount or the confidence steps
 * fails here even when the chosen value stays the same.
 */
#include "kestova/recognition/DocumentDate.h"
#include "kestova/recognition/MappedIDs.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

TEST(BestTextResult, MarginConfidence)
{
    // An empty candidate list yields a default-constructed TextResult: no value, rather than an
    // error.
    EXPECT_EQ(bestTextResult({}), TextResult{});
    // A lone candidate has no rival, yet its confidence still depends on its own score: 3.3
    // reaches 1.0, while 1.5 stops at 0.8.
    EXPECT_DOUBLE_EQ(bestTextResult({{u"A"_s, 3.3, 0}}).confidence, 1.0);
    EXPECT_DOUBLE_EQ(bestTextResult({{u"A"_s, 1.5, 0}}).confidence, 0.8);
    // The same value found twice never competes with itself.
    const TextResult same = bestTextResult({{u"A"_s, 1.3, 4}, {u"A"_s, 3.3, 1}});
    EXPECT_DOUBLE_EQ(same.confidence, 1.0);
    EXPECT_EQ(same.lineIndex, 1);
    EXPECT_DOUBLE_EQ(same.score, 3.3);
    // A different value with the same score: the first found wins, at 0.3.
    const TextResult tie = bestTextResult({{u"A"_s, 2.0, 0}, {u"B"_s, 2.0, 1}});
    // With equal scores the earlier candidate wins, checked by its value.
    EXPECT_EQ(tie.value, u"A"_s);
    EXPECT_DOUBLE_EQ(tie.confidence, 0.3);
    // A runner-up at half the winner's score, 3.0 against 1.5, gives 0.5.
    EXPECT_DOUBLE_EQ(bestTextResult({{u"A"_s, 3.0, 0}, {u"B"_s, 1.5, 1}}).confidence, 0.5);
}

// Each case gives the input lines, then the expected invoice and receipt numbers; nullopt means
// the field must stay empty.
TEST(MapIDs, Examples)
{
    struct Case {
        QStringList lines;
        std::optional<QString> invoice;
        std::optional<QString> receipt;
    };
    // Among these cases, a label followed by "Total" finds nothing. The all-lowercase "a1b2c3" is
    // refused where "A1B2C3" is accepted. A bare "# 1234" finds nothing, while "Paid, # A1234"
    // fills the invoice. An empty list fills neither field.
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
        {{u"Receipt"_s, u"abc123"_s}, std::nullopt, std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    // Both fields are checked for every case, so a label that fills the wrong field fails too; the
    // joined lines name the failing case.
    for (const Case &c : cases) {
        const MappedIDs ids = mapIDs(c.lines);
        EXPECT_EQ(ids.invoice.value, c.invoice) << c.lines.join(u'|').toStdString();
        EXPECT_EQ(ids.receipt.value, c.receipt) << c.lines.join(u'|').toStdString();
    }
}

TEST(MapIDs, ScoresAndConfidence)
{
    // A labelled value on its own line scores 3.3 and reaches full confidence.
    const MappedIDs plain = mapIDs({u"Invoice No: 10045"_s});
    EXPECT_NEAR(plain.invoice.score, 3.3, 1e-9);
    EXPECT_DOUBLE_EQ(plain.invoice.confidence, 1.0);
    // "invoice #" finds INV-2024-001 (3.3), "inv" finds 2024-001 (2.3).
    const MappedIDs two = mapIDs({u"Invoice # INV-2024-001"_s});
    // The two readings have different values, so they compete and the confidence drops to a third.
    EXPECT_NEAR(two.invoice.confidence, 1.0 / 3.0, 1e-9);
    // A value on the line below its label scores 60 % of the weight and
    // reports the label's line.
    const MappedIDs below = mapIDs({u"Shop"_s, u"INVOICE"_s, u"A-77/3"_s});
    EXPECT_EQ(below.invoice.lineIndex, 1);
    // The expected total is written as a sum, 0.9 plus 0.3, so a failure shows which part moved.
    EXPECT_NEAR(below.invoice.score, 0.9 + 0.3, 1e-9);
    const MappedIDs order = mapIDs({u"Your order number"_s, u"W123456"_s});
    // A receipt number taken from the line below its label gets 0.8, not the 1.0 of the same-line
    // invoice at 106.
    EXPECT_DOUBLE_EQ(order.receipt.confidence, 0.8);
}

TEST(MapDate, Examples)
{
    struct Case {
        QStringList lines;
        std::optional<QString> date;
    };
    // Dates after "Due Date" or "Expires" are refused. 13/01 fails, so the first number is read as
    // the month. Two-digit years 24 and 99 become 2024 and 1999. Years 1985 and 2101 are out of
    // range. Impossible days, such as 04/31 or 02/29 in 2023, are refused, while 2024's leap day
    // passes. Mixed separators fail. Full, short and uppercase month names pass, and a misspelt
    // name fails.
    const QList<Case> cases = {
        {{u"Date: 03/15/2024"_s}, u"2024-03-15"_s},  {{u"Transaction Date 2024-03-15"_s}, u"2024-03-15"_s},
        {{u"Due Date: 04/15/2024"_s}, std::nullopt}, {{u"Expires 12/31/2026"_s}, std::nullopt},
        {{u"13/01/2024"_s}, std::nullopt},           {{u"05/03/2024"_s}, u"2024-05-03"_s},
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
    // A "Date:" label gives a score of 1.3 and a confidence of 0.8.
    EXPECT_NEAR(labelled.score, 1.3, 1e-9);
    EXPECT_DOUBLE_EQ(labelled.confidence, 0.8);

    const TextResult order = mapDate({u"Order Date: 03/01/2024"_s, u"Ship date 03/05/2024"_s});
    // Two labelled dates on different lines: the first, the order date, wins, and the ship date
    // only lowers the confidence to two thirds.
    EXPECT_EQ(order.value, u"2024-03-01"_s);
    EXPECT_NEAR(order.confidence, 2.0 / 3.0, 1e-9);

    // "updated" contains "date".
    EXPECT_NEAR(mapDate({u"Last updated 03/15/2024"_s}).score, 1.0 + 0.3, 1e-9);

    // The same day again further down does not compete.
    QStringList repeated = {u"Date: 03/15/2024"_s};
    // Twelve item lines put the second copy of the date far below the first, next to the total.
    for (int i = 0; i < 12; ++i) {
        repeated.append(u"Item %1   1.00"_s.arg(i));
    }
    repeated += {u"Total 12.00"_s, u"03/15/2024"_s};
    // The confidence equals the single-date 0.8 checked at 147, so the repeated day added no
    // rival.
    EXPECT_DOUBLE_EQ(mapDate(repeated).confidence, 0.8);
}
