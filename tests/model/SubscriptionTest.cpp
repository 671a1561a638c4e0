/*
 * Tests the Subscription renewal schedule and its stored form, along with the Budget stored form.
 * nextDueDate steps forward from the start date by the frequency in a given time zone, and
 * daysUntilDue counts local days up to that date. The tests also check each frequency's monthly
 * factor and raw text, and what fromJson fills in or rejects. Each case builds its subscription
 * with sub and passes both the zone and "now" explicitly, so the results do not depend on the
 * machine's clock or zone.
 */
#include "kestova/model/Subscription.h"
#include "kestova/model/Budget.h"
#include "kestova/model/JsonReader.h"
#include "kestova/model/LedgerDate.h"

#include "ModelTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kestova;

namespace {

// Fills only the id, the start text, the frequency and the custom interval, and leaves every other
// field at its default. The start is raw text so that an unparsable start such as "soon" can be
// tested.
Subscription sub(const char *start, RenewalFrequency frequency, std::optional<qint64> custom = std::nullopt)
{
    Subscription s;
    s.id = QStringLiteral("S");
    s.startDate = QString::fromLatin1(start);
    s.frequency = frequency;
    s.customIntervalMonths = custom;
    return s;
}

} // namespace

TEST(Subscription, NextDueDateInUtc)
{
    using F = RenewalFrequency;
    // Each row gives a subscription, the moment it is asked at, and the due date it must give.
    const struct {
        Subscription s;
        QDateTime now;
        QDateTime due;
    } cases[] = {
        // Month-end clamping: stepping continues from 28 February.
        {sub("2025-01-31", F::Monthly), test::utc(2025, 2, 15, 12), test::utc(2025, 2, 28)},
        {sub("2025-01-31", F::Monthly), test::utc(2025, 3, 1, 12), test::utc(2025, 3, 28)},
        // A candidate equal to now is stepped past.
        {sub("2025-01-06", F::Weekly), test::utc(2025, 1, 20), test::utc(2025, 1, 27)},
        {sub("2025-01-06", F::Weekly), test::utc(2025, 1, 19, 23, 59), test::utc(2025, 1, 20)},
        {sub("2024-11-15", F::Quarterly), test::utc(2025, 6, 1), test::utc(2025, 8, 15)},
        {sub("2020-03-01", F::Every2Years), test::utc(2025, 6, 1), test::utc(2026, 3, 1)},
        {sub("2023-12-15", F::Yearly), test::utc(2024, 12, 20), test::utc(2025, 12, 15)},
        {sub("2020-02-29", F::Yearly), test::utc(2021, 3, 1), test::utc(2022, 2, 28)},
        {sub("2024-01-10", F::Custom), test::utc(2024, 3, 20), test::utc(2024, 4, 10)},
        {sub("2024-01-10", F::Custom, 6), test::utc(2024, 3, 20), test::utc(2024, 7, 10)},
        // The future start is itself the next due date; start == now is one renewal later.
        {sub("2030-05-05", F::Monthly), test::utc(2025, 1, 1), test::utc(2030, 5, 5)},
        {sub("2025-01-01", F::Monthly), test::utc(2025, 1, 1), test::utc(2025, 2, 1)},
        // An unparsable start counts from now.
        {sub("soon", F::Monthly), test::utc(2025, 1, 31, 9), test::utc(2025, 2, 28, 9)},
    };
    // The failure message names the start text and the raw frequency, which identifies the row.
    for (const auto &c : cases)
        EXPECT_EQ(c.s.nextDueDate(QTimeZone::utc(), c.now), c.due)
            << c.s.startDate.toStdString() << " " << rawValue(c.s.frequency).toStdString();
}

TEST(Subscription, MonthsAreAddedToTheLocalDateOfTheStart)
{
    // A fixed offset of five hours behind UTC, given in seconds.
    const QTimeZone minus5(-5 * 3600);
    const Subscription s = sub("2025-01-31", RenewalFrequency::Monthly);
    const QDateTime now(QDate(2025, 2, 15), QTime(12, 0), minus5);
    // The start is 30 January 19:00 local; a month later is 28 February 19:00 local.
    EXPECT_EQ(s.nextDueDate(minus5, now), test::utc(2025, 3, 1));
    // Counted in local dates, 15 February to 28 February is 13 days.
    EXPECT_EQ(s.daysUntilDue(minus5, now), 13);
}

TEST(Subscription, CustomIntervalBelowOneCountsAsOneAndEnds)
{
    // The most negative qint64 is included as the value whose negation does not fit in a qint64.
    for (const qint64 interval : {qint64(0), qint64(-3), std::numeric_limits<qint64>::min()}) {
        const Subscription s = sub("2024-01-10", RenewalFrequency::Custom, interval);
        EXPECT_EQ(s.monthsPerRenewal(), 1);
        EXPECT_EQ(s.nextDueDate(QTimeZone::utc(), test::utc(2024, 3, 20)), test::utc(2024, 4, 10));
    }
    // Decades of missed renewals still take a bounded number of steps.
    const Subscription weekly = sub("1900-01-01", RenewalFrequency::Weekly);
    // The due date must be the first weekly renewal after now: strictly later, and no more than
    // seven days ahead.
    const QDateTime due = weekly.nextDueDate(QTimeZone::utc(), test::utc(2025, 6, 1));
    EXPECT_GT(due, test::utc(2025, 6, 1));
    EXPECT_LE(due, test::utc(2025, 6, 8));
}

TEST(Subscription, DaysUntilDue)
{
    const QDateTime now = test::utc(2025, 2, 15, 12);
    // A 2025-01-15 start falls due on 02-15 at midnight, which is before noon, so the next date is
    // 03-15, 28 days away. A future start of 02-20 is itself the due date, 5 days away.
    EXPECT_EQ(sub("2025-01-15", RenewalFrequency::Monthly).daysUntilDue(QTimeZone::utc(), now), 28);
    EXPECT_EQ(sub("2025-02-20", RenewalFrequency::Monthly).daysUntilDue(QTimeZone::utc(), now), 5);
    // Due later today (local) counts as 0 days.
    const QTimeZone plus14(14 * 3600);
    const QDateTime morning(QDate(2025, 2, 16), QTime(1, 0), plus14); // 2025-02-15 11:00 UTC
    // The start, 16 January at midnight UTC, is 14:00 local. A month later is 16 February 14:00
    // local, which is the same local day as now, 01:00.
    EXPECT_EQ(sub("2025-01-16", RenewalFrequency::Monthly).daysUntilDue(plus14, morning), 0);
}

TEST(Subscription, MonthlyFactors)
{
    using F = RenewalFrequency;
    // These are compared as exact doubles, so each factor must come out as the same double as the
    // expression written here.
    EXPECT_EQ(monthlyFactor(F::Weekly), 52.0 / 12.0);
    EXPECT_EQ(monthlyFactor(F::Custom), monthlyFactor(F::Yearly));
    EXPECT_EQ(monthlyFactor(F::Every5Years), 1.0 / 60.0);
    EXPECT_EQ(allCases<F>().size(), 9);
    for (const F f : allCases<F>())
        EXPECT_EQ(fromRawValue<F>(rawValue(f)), f);
    EXPECT_EQ(rawValue(F::Every2Years), QStringLiteral("Every 2 Years"));
}

TEST(Subscription, StoredFormDefaultsAndFailures)
{
    const auto object = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
    const QJsonObject minimal = object(R"({"id":"s1","name":"Figma","plan":"Pro","amount":15,"dueDay":3,
        "initial":"F","color":"#3f6ea3","category":"SaaS & Software"})");
    // The missing start defaults to today's UTC day key. Reading the day before and after the call
    // allows for crossing midnight during it.
    const QString before = dayKey(QDateTime::currentDateTimeUtc());
    const Subscription s = Subscription::fromJson(minimal);
    const QString after = dayKey(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(s.startDate == before || s.startDate == after);
    EXPECT_EQ(s.frequency, RenewalFrequency::Monthly);
    EXPECT_FALSE(s.customIntervalMonths);
    const QJsonObject written = s.toJson();
    EXPECT_TRUE(written.contains("startDate") && written.contains("frequency"));
    // An absent custom interval is left out when written, while the defaulted start and frequency
    // are written.
    EXPECT_FALSE(written.contains("customIntervalMonths"));
    EXPECT_EQ(Subscription::fromJson(written), s);

    Subscription custom = s;
    custom.frequency = RenewalFrequency::Custom;
    custom.customIntervalMonths = 6;
    EXPECT_EQ(Subscription::fromJson(custom.toJson()), custom);

    for (const char *key : {"id", "name", "plan", "amount", "dueDay", "initial", "color", "category"}) {
        QJsonObject o = minimal;
        o.remove(QLatin1String(key));
        EXPECT_THROW(Subscription::fromJson(o), JsonError) << key;
    }
    QJsonObject lower = minimal;
    lower.insert("frequency", "monthly");
    // The frequency text is matched exactly, so lowercase text is rejected.
    EXPECT_THROW(Subscription::fromJson(lower), JsonError);

    EXPECT_THROW(Budget::fromJson(QJsonObject()), JsonError);
    const Budget b{QStringLiteral("Travel"), 250};
    EXPECT_EQ(Budget::fromJson(b.toJson()), b);
}
