/*
 * Checks the ledger date helpers: parsing YYYY-MM-DD day keys with a fallback, UTC day and month
 * keys, six-month windows, month shifts, display labels, and time stamps counted in seconds from
 * 2001-01-01 UTC. Helpers that fall back to the current moment take it as an argument, so results
 * never depend on the real clock.
 */
#include "kestova/model/LedgerDate.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace kestova;

TEST(LedgerDate, ParsesDayKeysOrFallsBackToNow)
{
    const QDateTime now = test::utc(2025, 6, 1, 12, 30);
    EXPECT_EQ(parseLedgerDate(u"2024-03-05", now), test::utc(2024, 3, 5));
    EXPECT_EQ(parseLedgerDate(u"2024-02-29", now), test::utc(2024, 2, 29));
    // An invalid month, 29 February in a non-leap year, trailing text, a two-digit year, slashes
    // and a cut-off key all return now unchanged.
    for (const char *bad :
         {"", "2024-13-01", "2023-02-29", "2024-03-05x", "24-03-05", "2024/03/05", "2024-03-"})
        EXPECT_EQ(parseLedgerDate(QString::fromLatin1(bad), now), now) << bad;
}

TEST(LedgerDate, KeysAreUtcDaysWhateverTheLocalZone)
{
    // 23:30 in a zone five hours behind UTC is already the next UTC day.
    const QDateTime lateEvening(QDate(2024, 12, 31), QTime(23, 30), QTimeZone(-5 * 3600));
    EXPECT_EQ(dayKey(lateEvening), QStringLiteral("2025-01-01"));
    EXPECT_EQ(monthKey(lateEvening), QStringLiteral("2025-01"));
    // Years below 1000 are zero-padded to four digits.
    EXPECT_EQ(dayKey(QDate(987, 3, 5)), QStringLiteral("0987-03-05"));
}

TEST(LedgerDate, SixMonthWindowAndShiftCrossYearBoundaries)
{
    const QDateTime now = test::utc(2025, 1, 31, 10);
    // The window ends at the given month and lists six keys, oldest first.
    EXPECT_EQ(lastSixMonthKeys(u"2024-02", now),
              (QStringList{"2023-09", "2023-10", "2023-11", "2023-12", "2024-01", "2024-02"}));
    // A key that does not parse ends at the current UTC month; day 31 of
    // "now" must not spill into a wrong month.
    EXPECT_EQ(lastSixMonthKeys(u"bogus", now),
              (QStringList{"2024-08", "2024-09", "2024-10", "2024-11", "2024-12", "2025-01"}));

    const struct {
        const char *key;
        int by;
        const char *expected;
    } shifts[] = {{"2024-01", -1, "2023-12"}, {"2023-12", 1, "2024-01"}, {"2024-03", -14, "2023-01"},
                  {"2024-03", 0, "2024-03"},  {"bogus", 1, "2025-02"},   {"", -1, "2024-12"}};
    // Shifts move by whole months across years, so 2024-03 minus 14 is 2023-01. A key that does
    // not parse, including the empty one, shifts from January 2025, the month of now.
    for (const auto &s : shifts)
        EXPECT_EQ(shiftMonthKey(QString::fromLatin1(s.key), s.by, now), QLatin1String(s.expected)) << s.key;
}

TEST(LedgerDate, Labels)
{
    const struct {
        QString (*fn)(const QString &);
        const char *in;
        QString out;
    } cases[] = {
        {&monthAbbreviation, "2024-03", "Mar"},       {&monthAbbreviation, "2024-13", "2024-13"},
        {&monthAbbreviation, "2024-0x", "2024-0x"},   {&monthAbbreviation, "2024", "2024"},
        {&monthTitle, "2024-12", "December 2024"},    {&monthTitle, "2024-00", "2024-00"},
        {&shortDateLabel, "2024-11-09", "Nov 9"},     {&shortDateLabel, "2024-3-5", "\u2014"},
        {&shortDateLabel, "2024-13-01", "\u2014"},    {&shortDateLabel, "2024-03-xx", "\u2014"},
        {&shortDateLabel, "2024-02-31T10", "Feb 31"}, {&dateLabelWithYear, "2024-11-09", "Nov 9, 2024"},
        {&dateLabelWithYear, "", "\u2014"},
    };
    // Month labels return the input unchanged when the month is out of range or not two digits,
    // while day labels give an em dash. shortDateLabel reads only the leading date and does not
    // check the day against the month, so 2024-02-31T10 shows Feb 31.
    for (const auto &c : cases)
        EXPECT_EQ(c.fn(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(LedgerDate, TimeStampsCountFrom2001)
{
    EXPECT_EQ(toTimeStamp(test::utc(2001, 1, 1)), 0.0);
    EXPECT_EQ(toTimeStamp(test::utc(2001, 1, 2)), 86400.0);
    EXPECT_EQ(fromTimeStamp(86400.5), test::utc(2001, 1, 2).addMSecs(500));
    // The fractional quarter second survives the round trip.
    EXPECT_EQ(toTimeStamp(fromTimeStamp(755000000.25)), 755000000.25);
}
