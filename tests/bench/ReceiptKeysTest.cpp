// The measuring tool's reading of answer keys: a key the scorer cannot read
// counts a right answer as wrong.
#include "bench/ReceiptKeys.h"

#include <gtest/gtest.h>

using namespace kestova::receiptkeys;

namespace {

// Each key must parse to exactly its day. "12/25/2018" can only be month-first, two-digit years
// such as "29-01-18" mean 20xx, and a weekday before the date is skipped. The five strings after
// that must give no date: an empty key, text with no date, a day that does not exist, a
// placeholder, and an eight-digit run with month 13.
TEST(ReceiptKeysTest, ReadsEveryFormAKeyWritesADateIn)
{
    const struct {
        const char *key;
        QDate day;
    } cases[] = {
        {"25/12/2018", QDate(2018, 12, 25)},    {"29-01-18", QDate(2018, 1, 29)},
        {"2018-03-23", QDate(2018, 3, 23)},     {"23.03.2018 10:21", QDate(2018, 3, 23)},
        {"25 MAR 2018", QDate(2018, 3, 25)},    {"24-MAR-2018", QDate(2018, 3, 24)},
        {"02/JAN/2017", QDate(2017, 1, 2)},     {"20180304", QDate(2018, 3, 4)},
        {"OCT 3, 2016", QDate(2016, 10, 3)},    {"Sept 14th 2017", QDate(2017, 9, 14)},
        {"3 October 2016", QDate(2016, 10, 3)}, {"12/25/2018", QDate(2018, 12, 25)},
        {"TUE 07-MAY-18", QDate(2018, 5, 7)},
    };
    for (const auto &c : cases) {
        const std::optional<QDate> day = keyDate(QString::fromUtf8(c.key));
        // ASSERT ends the test on a missing value, so *day is never read empty. Streaming the key
        // names the case that failed.
        ASSERT_TRUE(day.has_value()) << c.key;
        EXPECT_EQ(*day, c.day) << c.key;
    }
    for (const char *notADate : {"", "TOTAL 12.50", "31/02/2018", "DATE: TBC", "20181340"})
        EXPECT_FALSE(keyDate(QString::fromUtf8(notADate)).has_value()) << notADate;
}

// A comma followed by two digits is read as the decimal point ("24,23"), and with three digits as
// a thousands mark ("1,234.50"). "1.234,50" uses a period for thousands. Currency codes and
// symbols on either side are ignored. The last check requires that case, commas and periods do not
// change the normalised name.
TEST(ReceiptKeysTest, ReadsTotalsWhateverCurrencyStandsAroundThem)
{
    EXPECT_EQ(keyAmount(QStringLiteral("9.00")), 9.0);
    EXPECT_EQ(keyAmount(QStringLiteral("RM 1,234.50")), 1234.5);
    EXPECT_EQ(keyAmount(QStringLiteral("$31")), 31.0);
    EXPECT_EQ(keyAmount(QStringLiteral("24,23 EUR")), 24.23);
    EXPECT_EQ(keyAmount(QStringLiteral("1.234,50")), 1234.5);
    EXPECT_FALSE(keyAmount(QStringLiteral("n/a")).has_value());
    EXPECT_EQ(normalised(QStringLiteral("Gin Kee, Sdn. Bhd.")),
              normalised(QStringLiteral("GIN KEE SDN BHD")));
}

// Whether the key's total and date are printed in a text at all: a receipt
// printing "24,23" or "25/12/18" prints them.
TEST(ReceiptKeysTest, FindsTheKeysValuesAsATextPrintsThem)
{
    const struct {
        const char *text;
        double total;
        bool printed;
    } totals[] = {
        {"SUMME EUR 24,23", 24.23, true},  {"TOTAL RM24.23", 24.23, true},
        {"Gesamt 1.234,50", 1234.5, true}, {"TOTAL 1,234.50", 1234.5, true},
        {"合計 ¥12,000", 12000, true},     {"TOTAL 124,23", 24.23, false},
        {"TOTAL 24,235", 24.23, false},    {"Date 24.23.2019", 24.23, false},
    };
    // A total counts as printed only as a whole number. "124,23" and "24,235" contain the digits
    // of 24,23 inside a longer number, and "24.23.2019" is part of a date.
    for (const auto &c : totals)
        EXPECT_EQ(printsAmount(QString::fromUtf8(c.text), c.total), c.printed) << c.text;
    const struct {
        const char *text;
        QDate day;
        bool printed;
    } dates[] = {
        {"DATE: 25/12/18 10:12", QDate(2018, 12, 25), true}, {"25.12.2018", QDate(2018, 12, 25), true},
        {"25 DEC 2018", QDate(2018, 12, 25), true},          {"2018-12-25", QDate(2018, 12, 25), true},
        {"DATE: 26/12/18", QDate(2018, 12, 25), false},      {"TOTAL 25.12", QDate(2018, 12, 25), false},
    };
    // Any date form counts, including a two-digit year. "26/12/18" is the wrong day, and "25.12"
    // without a year is not a date.
    for (const auto &c : dates)
        EXPECT_EQ(printsDate(QString::fromUtf8(c.text), c.day), c.printed) << c.text;
}

} // namespace
