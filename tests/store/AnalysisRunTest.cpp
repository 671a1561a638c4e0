/*
 * Tests DataStore::recordAnalysisRun and the idle analysis pass on a store loaded through
 * StoreTest's fakes and manual clock. Helpers build a receipt change, numbered old runs and vendor
 * cards. The tests seed AppData directly through DataStoreTestAccess::mutate, then check the
 * history, the last-analysis stamp and what the fake persistence saved. They cover the cap on
 * history length, insight cards computed for the clock's month whatever month is shown, and an
 * idle pass that defers while a sheet is open or input is recent.
 */
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/model/LedgerDate.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

ReceiptChange change(const QString &id)
{
    // One change for the given receipt id at merchant "Shop", holding a single Merchant field edit
    // from A to B; three of these make receiptsEnriched 3 below.
    return ReceiptChange{id, u"Shop"_s, {{u"Merchant"_s, u"A"_s, u"B"_s}}};
}

AnalysisRun oldRun(int i)
{
    AnalysisRun run;
    run.id = u"old-"_s + QString::number(i);
    // Each old run gets a distinct small stamp, and the runs stay in the order they are appended,
    // so old-0 is the first of them.
    run.date = i;
    return run;
}

Vendor vendorCard(const QString &id, const QString &name, const QString &phone)
{
    Vendor v;
    v.id = id;
    v.name = name;
    v.details->phone = phone;
    return v;
}

} // namespace

class AnalysisRunTest : public StoreTest {
protected:
    DataStore &loaded()
    {
        DataStore &s = startStore();
        // Waits out the start-up load before a test seeds or inspects the data.
        settle();
        return s;
    }
};

TEST_F(AnalysisRunTest, StampsAlwaysAndKeepsRunsWithChangesNewestFirstCappedAtNinety)
{
    DataStore &s = loaded();
    manualClock.advance(1h);
    // An empty run still stamps lastAnalysisDate and saves once, but it adds nothing to the
    // history.
    s.recordAnalysisRun({});
    EXPECT_TRUE(s.data().analysisHistory.isEmpty());
    EXPECT_EQ(s.data().lastAnalysisDate, toTimeStamp(manualClock.now()));
    EXPECT_EQ(s.lastAnalysisDate(), manualClock.now());
    EXPECT_EQ(persistence->saved.size(), 1);

    struct Case {
        int stored;
        int kept;
    } cases[] = {{0, 1}, {90, 90}, {95, 90}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        DataStoreTestAccess::mutate(s, [&](AppData &d) {
            d.analysisHistory.clear();
            for (int i = 0; i < c.stored; ++i)
                d.analysisHistory.append(oldRun(i));
        });
        manualClock.advance(1min);
        // The clock moves a minute each round, so the new run's stamp differs from the previous
        // round's.
        s.recordAnalysisRun({change(u"t-1"_s), change(u"t-2"_s), change(u"t-3"_s)});
        const QList<AnalysisRun> &history = s.data().analysisHistory;
        ASSERT_EQ(history.size(), c.kept);
        ASSERT_FALSE(persistence->saved.isEmpty());
        EXPECT_EQ(persistence->saved.back().analysisHistory, history);
        EXPECT_EQ(persistence->saved.back().lastAnalysisDate, toTimeStamp(manualClock.now()));
        EXPECT_EQ(history[0].receiptsEnriched, 3);
        EXPECT_EQ(history[0].receiptChanges.size(), 3);
        EXPECT_EQ(history[0].date, toTimeStamp(manualClock.now()));
        // The new run carries the cards generated for the data as it stands; this seeded store
        // gives four.
        EXPECT_EQ(history[0].insights.size(), 4);
        if (c.stored > 0) {
            EXPECT_EQ(history[1].id, u"old-0"_s);
            // With 90 kept, index 0 is the new run and old-0 to old-88 follow, so the last id is
            // old-(kept-2); for 95 stored, old-89 to old-94 are dropped.
            EXPECT_EQ(history.back().id, u"old-"_s + QString::number(c.kept - 2));
        }
    }
}

TEST_F(AnalysisRunTest, CardsAreTheCurrentMonthsWhateverMonthIsShown)
{
    DataStore &s = loaded();
    DataStoreTestAccess::mutate(s, [&](AppData &d) {
        Transaction spend;
        spend.id = u"t-1"_s;
        spend.merchant = u"Shop"_s;
        spend.category = u"Software"_s;
        spend.amount = -250;
        // The spend is dated on day 01 of the clock's current month, so it falls in the month the
        // cards must describe.
        spend.date = monthKey(manualClock.now()) + u"-01"_s;
        d.txns = {spend};
    });
    // Stepping the view back a month must not change which month the run's cards are computed for.
    s.showPreviousMonth();
    s.recordAnalysisRun({change(u"t-1"_s)});
    const QList<Insight> expected =
        Insight::generate(Metrics(s.data(), monthKey(manualClock.now()), manualClock.now()));
    const QList<Insight> &cards = s.data().analysisHistory[0].insights;
    ASSERT_EQ(cards.size(), expected.size());
    for (qsizetype i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i].body, expected[i].body);
}

TEST_F(AnalysisRunTest, IdlePassRecordsTheVendorMergesAndWaitsWhileTheUserIsBusy)
{
    DataStore &s = loaded();
    DataStoreTestAccess::mutate(s, [&](AppData &d) {
        d.vendors = {vendorCard(u"v-1"_s, u"Acme Hardware"_s, u"555-0100"_s),
                     vendorCard(u"v-2"_s, u"Acme Hardwre"_s, u"555 0100"_s)};
        Transaction a;
        a.id = u"t-1"_s;
        a.merchant = u"Acme Hardware"_s;
        a.date = u"2026-01-02"_s;
        a.amount = -5;
        Transaction b = a;
        b.id = u"t-2"_s;
        b.merchant = u"Acme Hardwre"_s;
        Transaction c = a;
        c.id = u"t-3"_s;
        // Only t-2 carries the misspelt merchant, so it alone is recorded as a changed receipt
        // once the vendors are merged.
        d.txns = {a, b, c};
    });

    // An open sheet or a key just pressed: the pass waits and asks again.
    s.setSheet(AppSheet::txnNew());
    // With a sheet open, the pass merges nothing and leaves an insight refresh pending.
    s.runIdleAnalysis();
    EXPECT_EQ(s.data().vendors.size(), 2);
    EXPECT_TRUE(s.hasPendingInsightRefresh());
    s.setSheet(std::nullopt);
    s.noteUserActivity();
    // One delay after the noted input, the pass still waits; only after a second delay does it run
    // and clear the pending refresh.
    manualClock.advance(DataStore::insightRefreshDelay);
    EXPECT_EQ(s.data().vendors.size(), 2) << "input 1.5 s ago";
    manualClock.advance(DataStore::insightRefreshDelay);
    EXPECT_FALSE(s.hasPendingInsightRefresh());

    ASSERT_EQ(s.data().vendors.size(), 1);
    ASSERT_EQ(s.data().analysisHistory.size(), 1);
    EXPECT_EQ(s.data().analysisHistory[0].receiptChanges[0].id, u"t-2"_s);

    // Nothing left to merge: stamped and saved, no run.
    persistence->saved.clear();
    manualClock.advance(1min);
    // With the vendors already merged, a later pass finds nothing: it stamps the date and saves
    // once, but records no run.
    s.runIdleAnalysis();
    EXPECT_EQ(s.data().analysisHistory.size(), 1);
    EXPECT_EQ(s.lastAnalysisDate(), manualClock.now());
    EXPECT_EQ(persistence->saved.size(), 1);
}
