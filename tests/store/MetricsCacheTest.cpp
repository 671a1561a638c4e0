#include "StoreFakes.h"

#include "kestova/metrics/Metrics.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimeZone>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

// "Hosting in 3d" → 3.
int dueDays(const QString &dueSoon)
{
    return dueSoon.section(QLatin1Char(' '), -1).chopped(1).toInt();
}

} // namespace

// The cards' ids show whether the figures were made again: every
// generation makes new ones.
TEST_F(StoreTest, FiguresAndCardsAreRemadeOnlyAfterALedgerChangeAMonthChangeOrLocalMidnight)
{
    // Off the background loops' 20 s and 30 s beat, so no idle check falls
    // on midnight itself (the first one after it starts an analysis run).
    manualClock.setNow(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 7, 500), QTimeZone::utc()));
    DataStore &s = startStore();
    settle();
    s.mutateData([](AppData &data) {
        Subscription hosting;
        hosting.name = QStringLiteral("Hosting");
        hosting.startDate = QStringLiteral("2026-01-18"); // after the clock's 15 January
        data.subs = {hosting};
    });
    QSignalSpy changed(&s, &DataStore::metricsChanged);

    const QString first = s.insights()[0].id;
    const int daysBefore = dueDays(s.metrics().dueSoon);
    ASSERT_GT(daysBefore, 0);
    EXPECT_EQ(s.insights()[0].id, first) << "a repaint keeps the cards";

    const QDateTime now = manualClock.now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime midnight(now.toTimeZone(zone).date().addDays(1), QTime(0, 0), zone);
    manualClock.advance(std::chrono::milliseconds(now.msecsTo(midnight) - 1));
    EXPECT_EQ(s.insights()[0].id, first) << "nothing changed before midnight";
    EXPECT_EQ(changed.count(), 0);

    manualClock.advance(1ms);
    EXPECT_EQ(changed.count(), 1);
    const QString afterMidnight = s.insights()[0].id;
    EXPECT_NE(afterMidnight, first);
    EXPECT_EQ(dueDays(s.metrics().dueSoon), daysBefore - 1) << "the countdown moved with the day";

    s.mutateData([&](AppData &data) {
        Transaction t;
        t.id = QStringLiteral("t-1");
        t.date = s.selectedMonth() + QStringLiteral("-10");
        t.category = QStringLiteral("Travel");
        t.amount = -40;
        data.txns.append(t);
    });
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(s.insights()[0].title, QStringLiteral("Travel is your largest cost"));
    const QString afterLedger = s.insights()[0].id;
    EXPECT_NE(afterLedger, afterMidnight);

    s.showPreviousMonth();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(s.insights()[0].title, QStringLiteral("spend is your largest cost"));
    EXPECT_NE(s.insights()[0].id, afterLedger);
}
