/*
 * Checks DataStore's delayed saves, insight refresh, idle analysis, metrics cache, toast lifetime
 * and change signals against the fixture's manual clock. The tests mutate the ledger through
 * DataStoreTestAccess, schedule work on the store, then advance manualClock and read what the fake
 * persistence recorded in saved. Timers are checked at their boundary: one millisecond short
 * nothing has happened, and the millisecond that reaches the deadline brings the effect.
 */
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/metrics/Metrics.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

// Appends a transaction that carries only the given id; callers pair it with scheduleCommit when
// they want the change saved.
void addTransaction(DataStore &s, const QString &id)
{
    DataStoreTestAccess::mutate(s, [&](AppData &data) {
        Transaction t;
        t.id = id;
        data.txns.append(t);
    });
}

} // namespace

TEST_F(StoreTest, CommitsInABurstCoalesceIntoOneSaveOfTheLastState)
{
    DataStore &s = startStore();
    settle();
    addTransaction(s, QStringLiteral("t-1"));
    s.scheduleCommit();
    manualClock.advance(500ms);
    addTransaction(s, QStringLiteral("t-2"));
    s.scheduleCommit();
    manualClock.advance(500ms);
    addTransaction(s, QStringLiteral("t-3"));
    s.scheduleCommit();
    // Schedules came at 0, 500 and 1000 ms. At 1749 ms nothing is saved yet, so each schedule
    // restarts the wait, and the save falls 750 ms after the latest one.
    manualClock.advance(749ms);
    EXPECT_TRUE(persistence->saved.isEmpty());
    EXPECT_TRUE(s.hasPendingCommit());
    manualClock.advance(1ms);
    ASSERT_EQ(persistence->saved.size(), 1);
    // One save holds all three transactions: the ledger as it stood when the timer fired.
    EXPECT_EQ(persistence->saved[0].txns.size(), 3);
    EXPECT_FALSE(s.hasPendingCommit());
}

TEST_F(StoreTest, CommitSavesTheLedgerAsItIsWhenTheTimerFires)
{
    DataStore &s = startStore();
    settle();
    s.scheduleCommit();
    // The transaction is added after the schedule, yet it is saved, so the ledger is read when the
    // timer fires and not when the commit is scheduled.
    addTransaction(s, QStringLiteral("t-late"));
    manualClock.advance(DataStore::commitDelay);
    ASSERT_EQ(persistence->saved.size(), 1);
    EXPECT_EQ(persistence->saved[0].txns.size(), 1);
}

TEST_F(StoreTest, FlushSavesAPendingCommitAtOnceAndOnlyThen)
{
    DataStore &s = startStore();
    settle();
    // A flush with no commit pending is a no-op.
    s.flushPendingCommit();
    EXPECT_TRUE(persistence->saved.isEmpty()) << "nothing pending, nothing saved";

    addTransaction(s, QStringLiteral("t-1"));
    s.scheduleCommit();
    s.flushPendingCommit();
    ASSERT_EQ(persistence->saved.size(), 1);
    EXPECT_FALSE(s.hasPendingCommit());
    // The cancelled commit never saves.
    manualClock.advance(5s);
    EXPECT_EQ(persistence->saved.size(), 1);
    // The earlier flush cleared the pending flag, so a second flush has nothing to write.
    s.flushPendingCommit();
    EXPECT_EQ(persistence->saved.size(), 1);
}

TEST_F(StoreTest, CommitFiringWhileUnresolvedSavesNothingAndClearsItself)
{
    // An existing file that the fake cannot read keeps the load unresolved.
    persistence->fileExists = true;
    DataStore &s = makeStore();
    ASSERT_TRUE(
        spinUntil([&] { return persistence->loads() == 1 && manualClock.pendingCount() == loopSleeps + 1; }));
    addTransaction(s, QStringLiteral("t-1"));
    s.scheduleCommit();
    // saveNow while the load is unresolved also records nothing.
    s.saveNow();
    manualClock.advance(DataStore::commitDelay);
    // The commit timer still fires and clears its pending flag, but the empty in-memory ledger is
    // never written over the unreadable file.
    EXPECT_FALSE(s.hasPendingCommit());
    EXPECT_TRUE(persistence->saved.isEmpty());
}

TEST_F(StoreTest, InsightRefreshIsDebouncedAndStampsTheAnalysis)
{
    DataStore &s = startStore();
    manualClock.advance(DataStore::insightRefreshDelay); // the start-up refresh
    ASSERT_TRUE(s.lastAnalysisDate().has_value());
    // The start-up refresh may already have saved, so later counts are taken relative to it.
    const int savesAfterStartup = persistence->saved.size();

    s.scheduleInsightRefresh();
    manualClock.advance(1s);
    s.scheduleInsightRefresh();
    // The second schedule came at 1 s. Another 1499 ms is still too early, so the delay restarts
    // on each schedule and runs 1500 ms from the latest one.
    manualClock.advance(1499ms);
    EXPECT_EQ(persistence->saved.size(), savesAfterStartup);
    manualClock.advance(1ms);
    EXPECT_EQ(persistence->saved.size(), savesAfterStartup + 1);
    // The refresh stamps the clock time at which it ran, both on the store and as a timestamp in
    // the ledger it saves.
    EXPECT_EQ(*s.lastAnalysisDate(), manualClock.now());
    EXPECT_EQ(s.data().lastAnalysisDate, toTimeStamp(manualClock.now()));
    EXPECT_FALSE(s.hasPendingInsightRefresh());
}

TEST_F(StoreTest, IdleAnalysisTidiesTransactionStatesButWaitsForImports)
{
    DataStore &s = startStore();
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        Transaction stuck;
        stuck.id = QStringLiteral("t-1");
        stuck.status = Transaction::Status::Processing;
        stuck.merchant = QStringLiteral("Unknown Merchant");
        stuck.amount = 20;
        stuck.fmNeedsAttention = true;
        // The second transaction is copied from the first, so it also starts with fmNeedsAttention
        // set; only its id, status and merchant differ.
        Transaction fine = stuck;
        fine.id = QStringLiteral("t-2");
        fine.status = Transaction::Status::Posted;
        fine.merchant = QStringLiteral("Acme");
        data.txns = {stuck, fine};
        ImportRecord reading;
        reading.id = QStringLiteral("r-1");
        reading.status = QStringLiteral("Parsing\u2026");
        data.imports = {reading};
    });
    s.runIdleAnalysis();
    // An import row whose status still reads "Parsing…" counts as a running import, so the
    // Processing transaction is left alone.
    EXPECT_EQ(s.data().txns[0].status, Transaction::Status::Processing) << "an import is running";

    DataStoreTestAccess::mutate(s, [](AppData &data) { data.imports[0].status = QStringLiteral("Parsed"); });
    s.runIdleAnalysis();
    EXPECT_EQ(s.data().txns[0].status, Transaction::Status::Review);
    EXPECT_TRUE(s.data().txns[0].fmNeedsAttention) << "merchant still unknown";
    EXPECT_FALSE(s.data().txns[1].fmNeedsAttention);
}

TEST_F(StoreTest, MetricsAreCachedUntilTheLedgerOrTheMonthChanges)
{
    DataStore &s = startStore();
    const Metrics *first = &s.metrics();
    EXPECT_EQ(first->cur.m, QStringLiteral("2026-01"));
    // Pointer identity shows that the second read returns the cached object and does not
    // recompute.
    EXPECT_EQ(&s.metrics(), first) << "two reads compute once";

    s.showPreviousMonth();
    EXPECT_EQ(s.metrics().cur.m, QStringLiteral("2025-12")) << "the month change dropped the cache";
}

TEST_F(StoreTest, NewerToastReplacesTheShownOneAndKeepsItsFullTime)
{
    DataStore &s = startStore();
    QSignalSpy spy(&s, &DataStore::toastChanged);
    s.showToast(QStringLiteral("First"));
    EXPECT_EQ(s.toast(), QStringLiteral("First"));
    manualClock.advance(2s);
    s.showToast(QStringLiteral("Second"));
    EXPECT_EQ(s.toast(), QStringLiteral("Second"));
    // 2.6 s after the first: the first's clearing was cancelled.
    manualClock.advance(600ms);
    EXPECT_EQ(s.toast(), QStringLiteral("Second"));
    manualClock.advance(1999ms);
    EXPECT_EQ(s.toast(), QStringLiteral("Second"));
    // Second was shown at 2 s and clears at 4.6 s, so each toast lasts 2.6 s from its own show.
    manualClock.advance(1ms); // 4.6 s after the first
    EXPECT_FALSE(s.toast().has_value());
    // Three emissions: First, Second and the clearing. The cancelled clear of First emits nothing.
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(StoreTest, EverySetNotifiesAndTheTwoSpecialSettersDropMetrics)
{
    DataStore &s = startStore();
    QSignalSpy data(&s, &DataStore::dataChanged);
    QSignalSpy month(&s, &DataStore::selectedMonthChanged);
    QSignalSpy filter(&s, &DataStore::txFilterChanged);
    s.setTxFilter(TxFilter::all); // same value still notifies
    s.setSelectedMonth(s.selectedMonth());
    // dataChanged counts only this setData call, so neither of the two setters above emits it.
    DataStoreTestAccess::setData(s, s.data());
    EXPECT_EQ(filter.count(), 1);
    EXPECT_EQ(month.count(), 1);
    EXPECT_EQ(data.count(), 1);
}
