#include "StoreFakes.h"
#include "services_auth/AuthTestSupport.h"

#include "kestova/model/LedgerDate.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

Transaction storedTxn(const QString &id, double amount)
{
    Transaction t;
    t.id = id;
    t.merchant = QStringLiteral("Acme");
    t.amount = amount;
    return t;
}

ImportRecord importRow(const QString &id, const QString &status)
{
    ImportRecord row;
    row.id = id;
    row.name = id + QStringLiteral(".pdf");
    row.merchant = QStringLiteral("Reading\u2026");
    row.amount = QStringLiteral("\u2014");
    row.status = status;
    row.time = QStringLiteral("just now");
    return row;
}

AppData ledgerWithOneTransaction()
{
    AppData data = AppData::empty();
    data.txns.append(storedTxn(QStringLiteral("t-1"), 12.5));
    return data;
}

} // namespace

TEST_F(StoreTest, ConstructionPublishesDefaultsBeforeTheLoad)
{
    persistence->answerLedger(ledgerWithOneTransaction());
    DataStore &s = makeStore();
    // Nothing is loaded until the event loop runs.
    EXPECT_TRUE(s.data().txns.isEmpty());
    EXPECT_FALSE(s.loadResolved());
    EXPECT_FALSE(s.loggedIn());
    EXPECT_EQ(s.section(), Section::overview);
    EXPECT_EQ(s.revenueTab(), RevenueTab::products);
    EXPECT_EQ(s.txFilter(), TxFilter::all);
    EXPECT_FALSE(s.sheet().has_value());
    EXPECT_FALSE(s.toast().has_value());
    EXPECT_EQ(s.selectedMonth(), QStringLiteral("2026-01"));
    EXPECT_TRUE(s.networkAvailable());
    EXPECT_EQ(s.lastActivityDate(), manualClock.now());
}

TEST_F(StoreTest, ReadLedgerIsAppliedAndRefreshIsScheduled)
{
    AppData ledger = ledgerWithOneTransaction();
    ledger.lastAnalysisDate = toTimeStamp(QDateTime(QDate(2025, 12, 1), QTime(8, 0), Qt::UTC));
    persistence->answerLedger(ledger);
    DataStore &s = startStore();
    EXPECT_TRUE(s.loadResolved());
    ASSERT_EQ(s.data().txns.size(), 1);
    EXPECT_EQ(s.data().txns[0].id, QStringLiteral("t-1"));
    ASSERT_TRUE(s.lastAnalysisDate().has_value());
    EXPECT_EQ(*s.lastAnalysisDate(), QDateTime(QDate(2025, 12, 1), QTime(8, 0), Qt::UTC));
    EXPECT_FALSE(s.pendingCloudRestore());
    // Nothing needed repair, so nothing was saved; sync is off.
    EXPECT_TRUE(persistence->saved.isEmpty());
    EXPECT_FALSE(s.lastSyncDate().has_value());
    EXPECT_EQ(persistence->monitoringStarts, 0);
    EXPECT_EQ(persistence->loads(), 1);
}

TEST_F(StoreTest, NoLedgerAnywhereStartsAnEmptyResolvedWorkspace)
{
    DataStore &s = startStore();
    EXPECT_TRUE(s.loadResolved());
    EXPECT_FALSE(s.data().hasUserData());
    EXPECT_EQ(s.data().budgets.size(), AppData::empty().budgets.size());
    EXPECT_EQ(s.section(), Section::overview);
    EXPECT_EQ(s.selectedMonth(), QStringLiteral("2026-01"));
    // No reads were retried: there was nothing to wait for.
    EXPECT_EQ(manualClock.pendingCount(), loopSleeps + 1); // the insight refresh
}

TEST_F(StoreTest, ReadingsThatWereRunningBecomeScanFailedAndAreSavedOnce)
{
    AppData ledger = ledgerWithOneTransaction();
    ledger.imports = {importRow(QStringLiteral("r-1"), QStringLiteral("Parsing\u2026")),
                      importRow(QStringLiteral("r-2"), QStringLiteral("Parsed")),
                      importRow(QStringLiteral("r-3"), QStringLiteral("Parsing\u2026"))};
    persistence->answerLedger(ledger);
    DataStore &s = startStore();
    ASSERT_EQ(s.data().imports.size(), 3);
    EXPECT_EQ(s.data().imports[0].status, QStringLiteral("Scan Failed"));
    EXPECT_EQ(s.data().imports[1].status, QStringLiteral("Parsed"));
    EXPECT_EQ(s.data().imports[2].status, QStringLiteral("Scan Failed"));
    ASSERT_EQ(persistence->saved.size(), 1);
    EXPECT_EQ(persistence->saved[0].imports[2].status, QStringLiteral("Scan Failed"));
}

TEST_F(StoreTest, ALaunchWritesTheLedgerOnceForItsAnalysisRun)
{
    // The ledger file runs to tens of megabytes and goes to the sync folder
    // whole: of the start-up work (the analysis pass after the load, the
    // loops' ticks) only the analysis run writes it, once, its stamp and
    // whatever the pass tidied together.
    const struct {
        const char *what;
        Transaction::Status status;
    } cases[] = {
        {"as the last session left it", Transaction::Status::Review},
        {"a reading left processing", Transaction::Status::Processing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AppData ledger = ledgerWithOneTransaction();
        ledger.txns[0].status = c.status;
        Transaction other = storedTxn(QStringLiteral("t-2"), -40);
        other.merchant = QStringLiteral("Bolt Hardware");
        ledger.txns.append(other);
        Vendor acme;
        acme.id = QStringLiteral("v-1");
        acme.name = QStringLiteral("Acme");
        Vendor bolt = acme;
        bolt.id = QStringLiteral("v-2");
        bolt.name = QStringLiteral("Bolt Hardware");
        ledger.vendors = {acme, bolt};
        ledger.imports = {importRow(QStringLiteral("r-1"), QStringLiteral("Parsed"))};
        ledger.lastAnalysisDate = toTimeStamp(manualClock.now().addDays(-1));
        persistence->saved.clear();
        persistence->answerLedger(ledger);
        DataStore &s = startStore();
        s.setLoggedIn(true);
        manualClock.advance(10min);

        ASSERT_EQ(persistence->saved.size(), 1);
        EXPECT_EQ(persistence->saved.back().txns[0].status, Transaction::Status::Review);
        ASSERT_TRUE(s.lastAnalysisDate().has_value());
        EXPECT_GT(*s.lastAnalysisDate(), fromTimeStamp(*ledger.lastAnalysisDate));
        EXPECT_EQ(persistence->saved.back().lastAnalysisDate, toTimeStamp(*s.lastAnalysisDate()));
        store.reset();
    }
}

TEST_F(StoreTest, TheSyncSwitchDecidesAndTheLedgersOwnSettingFollowsIt)
{
    // The switch says where the ledger is read and written; a ledger that
    // recorded otherwise (written elsewhere, or before the switch last
    // changed) never moves it.
    for (const bool switchOn : {true, false}) {
        SCOPED_TRACE(switchOn ? "switch on" : "switch off");
        QSettings().setValue(DataStore::syncEnabledKey, switchOn);
        persistence = std::make_shared<FakePersistence>();
        AppData ledger = ledgerWithOneTransaction();
        ledger.settings.iCloudSync = !switchOn;
        persistence->answerLedger(ledger);
        DataStore &s = startStore();
        EXPECT_EQ(DataStore::syncEnabled(), switchOn);
        EXPECT_EQ(s.data().settings.iCloudSync, switchOn);
        EXPECT_EQ(s.lastSyncDate().has_value(), switchOn);
        EXPECT_EQ(persistence->monitoringStarts, switchOn ? 1 : 0);
        if (switchOn) {
            EXPECT_EQ(*s.lastSyncDate(), manualClock.now());
            // The installed callbacks reach the store.
            persistence->callbacks.networkChanged(false);
            EXPECT_FALSE(s.networkAvailable());
        }
        store.reset();
    }
}

TEST_F(StoreTest, SyncedCopyIsOfferedOnlyToAnExistingAccount)
{
    struct Case {
        bool account;
        bool copy;
        bool expectOffer;
        bool expectResolved;
    };
    for (const Case c :
         {Case{true, true, true, false}, Case{true, false, false, true}, Case{false, true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "account " << c.account << " copy " << c.copy);
        persistence = std::make_shared<FakePersistence>();
        persistence->accountPresent = true;
        persistence->copyExists = c.copy;
        auth->account = c.account;
        DataStore &s = startStore();
        EXPECT_EQ(s.pendingCloudRestore(), c.expectOffer);
        EXPECT_EQ(s.loadResolved(), c.expectResolved);
        store.reset();
    }
}

TEST_F(StoreTest, UnreadableLedgerIsRetriedWithBackOffUntilARetryReadsIt)
{
    persistence->fileExists = true;
    DataStore &s = makeStore();
    // The first read fails; the store waits 3 s before the next.
    ASSERT_TRUE(
        spinUntil([&] { return persistence->loads() == 1 && manualClock.pendingCount() == loopSleeps + 1; }));
    EXPECT_FALSE(s.loadResolved());

    // Nothing is saved while unresolved: an unreadable ledger is never
    // replaced by the empty one.
    s.scheduleCommit();
    s.flushPendingCommit();
    EXPECT_TRUE(persistence->saved.isEmpty());

    const int waits[] = {3, 5, 10, 20, 30};
    for (int i = 0; i < 5; ++i) {
        manualClock.advance(std::chrono::seconds(waits[i]) - 1ms);
        EXPECT_EQ(persistence->loads(), i + 1) << "read " << i + 2 << " came early";
        manualClock.advance(1ms);
        ASSERT_TRUE(spinUntil([&] { return persistence->loads() == i + 2; }));
        // Let the failed read come back and the next wait start.
        ASSERT_TRUE(spinUntil([&] {
            return i < 4 ? manualClock.pendingCount() == loopSleeps + 1 : s.hasPendingInsightRefresh();
        }));
    }
    // Five further reads failed: the store gives up, still unresolved; the
    // start-up refresh runs but saves nothing.
    EXPECT_FALSE(s.loadResolved());
    EXPECT_EQ(manualClock.pendingCount(), loopSleeps + 1);
    manualClock.advance(600s);
    EXPECT_EQ(persistence->loads(), 6);
    EXPECT_TRUE(persistence->saved.isEmpty());

    // Becoming active again retries once; this time the ledger reads.
    persistence->answerLedger(ledgerWithOneTransaction());
    s.retryLoadIfUnresolved();
    ASSERT_TRUE(spinUntil([&] { return s.loadResolved(); }));
    EXPECT_EQ(s.data().txns.size(), 1);
    EXPECT_EQ(persistence->loads(), 7);

    // Resolved: a further retry reads nothing.
    s.retryLoadIfUnresolved();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(persistence->loads(), 7);
}

TEST_F(StoreTest, ALedgerThatCannotBeOpenedIsSaidAtOnceWhileTheRetriesGoOn)
{
    persistence->fileExists = true;
    DataStore &s = makeStore();
    QSignalSpy refusals(&s, &DataStore::editRefused);
    // The first read fails: the state is there at once, not after the
    // minute of retries.
    ASSERT_TRUE(
        spinUntil([&] { return persistence->loads() == 1 && manualClock.pendingCount() == loopSleeps + 1; }));
    EXPECT_TRUE(s.loadFailed());
    EXPECT_TRUE(s.loadRetrying());
    EXPECT_FALSE(s.loadResolved());
    EXPECT_EQ(s.ledgerLocation(), persistence->ledgerPath);
    // An edit is refused with the words for it, and those who keep a form
    // open hear of it.
    EXPECT_FALSE(s.acceptsEdits());
    EXPECT_EQ(s.toast(), DataStore::unreadableRefusal);
    ASSERT_EQ(refusals.count(), 1);
    EXPECT_EQ(refusals[0][0].toString(), DataStore::unreadableRefusal);

    // The retries go on meanwhile.
    manualClock.advance(3s);
    ASSERT_TRUE(
        spinUntil([&] { return persistence->loads() == 2 && manualClock.pendingCount() == loopSleeps + 1; }));
    EXPECT_TRUE(s.loadRetrying());

    // The user's own try: one that fails says so and changes nothing.
    EXPECT_FALSE(valueOf(s.tryLoadAgain()));
    EXPECT_EQ(persistence->loads(), 3);
    EXPECT_EQ(s.toast(), DataStore::stillUnreadableToast);
    EXPECT_TRUE(s.loadFailed());
    EXPECT_TRUE(persistence->saved.isEmpty());

    // Once the retries gave up the state stays, until a read opens the file.
    for (const int wait : {5, 10, 20, 30}) {
        const int reads = persistence->loads();
        manualClock.advance(std::chrono::seconds(wait));
        ASSERT_TRUE(spinUntil([&] { return persistence->loads() > reads; }));
        ASSERT_TRUE(
            spinUntil([&] { return manualClock.pendingCount() == loopSleeps + 1 || !s.loadRetrying(); }));
    }
    ASSERT_TRUE(spinUntil([&] { return !s.loadRetrying(); }));
    EXPECT_TRUE(s.loadFailed());
    persistence->answerLedger(ledgerWithOneTransaction());
    EXPECT_TRUE(valueOf(s.tryLoadAgain()));
    EXPECT_FALSE(s.loadFailed());
    EXPECT_TRUE(s.acceptsEdits());
    EXPECT_EQ(s.data().txns.size(), 1);
}

TEST_F(StoreTest, WithNoSyncedCopyToOfferALedgerThatCannotBeOpenedIsNotAFreshWorkspace)
{
    // A sync folder without a copy, sync off, an account: the copy check
    // finds nothing to offer, and the unreadable file is still there.
    persistence->accountPresent = true;
    persistence->copyExists = false;
    persistence->fileExists = true;
    auth->account = true;
    DataStore &s = makeStore();
    ASSERT_TRUE(spinUntil([&] { return s.loadFailed(); }));
    EXPECT_FALSE(s.loadResolved());
    EXPECT_FALSE(s.pendingCloudRestore());
    s.scheduleCommit();
    manualClock.advance(DataStore::commitDelay);
    EXPECT_TRUE(persistence->saved.isEmpty()) << "the empty ledger never replaces the file";
}

TEST_F(StoreTest, BackOffReadThatSucceedsResolvesAndEndsTheRetries)
{
    persistence->fileExists = true;
    DataStore &s = makeStore();
    ASSERT_TRUE(
        spinUntil([&] { return persistence->loads() == 1 && manualClock.pendingCount() == loopSleeps + 1; }));
    persistence->answerLedger(ledgerWithOneTransaction());
    manualClock.advance(3s);
    ASSERT_TRUE(spinUntil([&] { return s.loadResolved(); }));
    EXPECT_EQ(s.data().txns.size(), 1);
    // The start-up task ends with the insight refresh; no further reads.
    ASSERT_TRUE(spinUntil([&] { return s.hasPendingInsightRefresh(); }));
    manualClock.advance(120s);
    EXPECT_EQ(persistence->loads(), 2);
    // Now changes are saved.
    s.scheduleCommit();
    manualClock.advance(DataStore::commitDelay);
    EXPECT_EQ(persistence->saved.size(), 2); // the analysis run's save, then the commit
}

TEST_F(StoreTest, StoreReleasedDuringTheLoadDropsTheLedger)
{
    QSemaphore gate;
    persistence->answer([&gate]() -> std::optional<AppData> {
        gate.acquire();
        return ledgerWithOneTransaction();
    });
    makeStore();
    ASSERT_TRUE(spinUntil([&] { return persistence->loads() == 1; }));
    store.reset();
    gate.release();
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(persistence->saved.isEmpty());
    EXPECT_FALSE(persistence->loads() > 1);
}
