/*
 * Tests the store's two background loops, idle analysis and the import watchdog, whose ticks fire
 * as the manual clock advances. Idle analysis must wait two idle minutes after the last activity,
 * run at most once per day, and only while signed in. The watchdog fails readings that have made
 * no progress, with a single save and a single toast whose wording depends on the count. Progress
 * on any reading holds off the stall, and sign-out stops both loops until sign-in restarts them.
 */
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/model/LedgerDate.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

ImportRecord reading(const QString &id)
{
    ImportRecord row;
    row.id = id;
    // "Parsing…" is the in-progress status the watchdog acts on; rows with another status, such as
    // "Parsed", are left as they are.
    row.status = QStringLiteral("Parsing\u2026");
    return row;
}

} // namespace

class LoopTest : public StoreTest {
protected:
    // Signed in, loaded, the start-up refresh done, and no analysis recorded.
    DataStore &signedIn()
    {
        DataStore &s = startStore();
        settle();
        s.setLoggedIn(true);
        // Clearing the stamp makes today unanalysed, so the idle loop has work to do.
        DataStoreTestAccess::mutate(s, [](AppData &data) { data.lastAnalysisDate.reset(); });
        return s;
    }
};

TEST_F(LoopTest, IdleAnalysisWaitsForTwoIdleMinutesAndRunsOncePerDay)
{
    DataStore &s = signedIn();
    // The loop ticks every 30 s from construction (now 1.5 s ago); the user
    // picks a screen at 31 s.
    manualClock.advance(29500ms);
    s.navigate(Section::transactions);
    const QDateTime active = s.lastActivityDate();
    // The clock reaches 150 s, and that tick sees 119 s since the activity at 31 s, one short of
    // two minutes.
    manualClock.advance(119s);
    EXPECT_FALSE(s.data().lastAnalysisDate.has_value()) << "119 s idle is not idle";
    // The tick at 180 s sees 149 s idle and runs the analysis.
    manualClock.advance(30s);
    ASSERT_TRUE(s.data().lastAnalysisDate.has_value());
    EXPECT_GE(active.secsTo(fromTimeStamp(*s.data().lastAnalysisDate)), 120);
    const int saves = persistence->saved.size();

    // Already analysed today: however long the user stays idle.
    manualClock.advance(2h);
    EXPECT_EQ(persistence->saved.size(), saves);
}

TEST_F(LoopTest, IdleAnalysisNeverRunsBeforeSignIn)
{
    DataStore &s = startStore();
    settle();
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.lastAnalysisDate.reset(); });
    // An hour of ticks before sign-in never stamps the analysis date.
    manualClock.advance(1h);
    EXPECT_FALSE(s.data().lastAnalysisDate.has_value());
}

TEST_F(LoopTest, WatchdogFailsStalledReadingsOnceWithOneToast)
{
    struct Case {
        int rows;
        const char *toast;
    };
    // The toast wording depends on the count: one row reads in the singular, several name the
    // number.
    for (const Case c : {Case{1, "A receipt stalled \u2014 tap the retry icon to rescan it"},
                         Case{3, "3 receipts stalled \u2014 tap retry to rescan them"}}) {
        SCOPED_TRACE(c.rows);
        // Each case gets fresh fake persistence so its saved count starts empty; store.reset() at
        // the end lets signedIn() build a new store.
        persistence = std::make_shared<FakePersistence>();
        DataStore &s = signedIn();
        DataStoreTestAccess::mutate(s, [&](AppData &data) {
            for (int i = 0; i < c.rows; ++i)
                data.imports.append(reading(QStringLiteral("r-%1").arg(i)));
            ImportRecord done;
            done.id = QStringLiteral("r-done");
            done.status = QStringLiteral("Parsed");
            data.imports.append(done);
        });
        // The stall is measured from this progress stamp.
        s.setLastImportProgressAt(manualClock.now());
        // 60 s without progress is not yet a stall (ticks every 20 s).
        manualClock.advance(59s);
        EXPECT_EQ(s.data().imports[0].status, QStringLiteral("Parsing\u2026"));
        EXPECT_TRUE(persistence->saved.isEmpty());
        // After 80 s in total, at least one 20 s tick has seen more than 60 s without progress.
        manualClock.advance(21s);
        for (int i = 0; i < c.rows; ++i) {
            EXPECT_EQ(s.data().imports[i].status, QStringLiteral("Scan Failed"));
            // Each stalled row is failed once with retryCount 1, and the whole batch costs a
            // single save.
            EXPECT_EQ(s.data().imports[i].retryCount, 1);
        }
        EXPECT_EQ(s.data().imports.last().status, QStringLiteral("Parsed"));
        EXPECT_EQ(persistence->saved.size(), 1);
        EXPECT_EQ(s.toast(), QString::fromUtf8(c.toast));
        store.reset();
    }
}

TEST_F(LoopTest, ProgressOfAnyReadingKeepsEveryRowAlive)
{
    DataStore &s = signedIn();
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.imports = {reading(QStringLiteral("r-1"))}; });
    // Progress every 50 s, under the 60 s limit, keeps the row alive over 500 s; the stamp is
    // store-wide and names no row.
    for (int i = 0; i < 10; ++i) {
        s.setLastImportProgressAt(manualClock.now());
        manualClock.advance(50s);
    }
    EXPECT_EQ(s.data().imports[0].status, QStringLiteral("Parsing\u2026"));
    EXPECT_FALSE(s.toast().has_value());
}

TEST_F(LoopTest, SignOutStopsTheLoopsAndSignInBringsThemBack)
{
    DataStore &s = signedIn();
    EXPECT_TRUE(s.idleAnalysisRunning());
    EXPECT_TRUE(s.importWatchdogRunning());
    s.signOut();
    EXPECT_FALSE(s.idleAnalysisRunning());
    EXPECT_FALSE(s.importWatchdogRunning());
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.imports = {reading(QStringLiteral("r-1"))}; });
    // Ten minutes far exceed the stall limit, so an unchanged row shows that the watchdog is
    // stopped.
    manualClock.advance(10min);
    EXPECT_EQ(s.data().imports[0].status, QStringLiteral("Parsing\u2026")) << "no watchdog while signed out";

    s.setLoggedIn(true);
    EXPECT_TRUE(s.idleAnalysisRunning());
    EXPECT_TRUE(s.importWatchdogRunning());
    // Within 20 s of sign-in, the restarted watchdog fails the row that sat through the sign-out.
    manualClock.advance(20s);
    EXPECT_EQ(s.data().imports[0].status, QStringLiteral("Scan Failed"));
}
