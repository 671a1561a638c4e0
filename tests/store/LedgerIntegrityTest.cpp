/*
 * Tests the store's integrity rules: each change raises only its own part's signal, edits are
 * refused while the stored ledger cannot be opened, values that are not finite or are out of range
 * are refused, and so are broken ids or references. It also covers how failed saves are shown to
 * the user, how startup reads overlap with restores and later edits, and turning sync off when the
 * remote copy does not open. Each test starts a store through the StoreTest fixture, drives it
 * with the fake persistence and manual clock, and applies raw edits through DataStoreTestAccess.
 * The helpers below build small ledgers and count signals.
 */
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>

#include <limits>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

// Fed into amounts, limits and balances to check that the store refuses values that are not
// finite.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Only the id and amount vary between callers. Every transaction shares the same date and
// merchant, so cases differ only where they mean to.
Transaction acmeTxn(const QString &id, double amount)
{
    Transaction t;
    t.id = id;
    t.date = QStringLiteral("2026-03-14");
    t.merchant = QStringLiteral("Acme");
    t.amount = amount;
    return t;
}

// The merchant label marks where a ledger came from. For example, a result whose transaction says
// "Backup" rather than "Slow read" shows which source won. The single transaction is always id t-1
// for -12.5, and tests refer to it by that id.
AppData ledgerNamed(const QString &merchant)
{
    AppData data = AppData::empty();
    data.txns.append(acmeTxn(QStringLiteral("t-1"), -12.5));
    data.txns[0].merchant = merchant;
    return data;
}

// Builds a default record of any type that has a QString id field. It is used where a case needs
// only a distinct id.
template <class R> R withId(const char *id)
{
    R record;
    record.id = QString::fromLatin1(id);
    return record;
}

// Every part signal of the store, counted.
struct PartSpies {
    // The spies start counting when the object is built. Each case therefore builds a fresh
    // PartSpies, and earlier emissions are not counted.
    explicit PartSpies(DataStore &s)
    {
        // Pairs a readable label with each parameterless part signal. The label is what fired()
        // reports.
        const std::pair<const char *, void (DataStore::*)()> partSignals[] = {
            {"transactions", &DataStore::transactionsChanged},
            {"vendors", &DataStore::vendorsChanged},
            {"subscriptions", &DataStore::subscriptionsChanged},
            {"budgets", &DataStore::budgetsChanged},
            {"products", &DataStore::productsChanged},
            {"invoices", &DataStore::invoicesChanged},
            {"queue", &DataStore::queueChanged},
            {"settings", &DataStore::settingsChanged},
            {"analysis", &DataStore::analysisChanged},
            {"learning", &DataStore::learningChanged},
        };
        // QSignalSpy is a QObject and cannot be copied or moved, so each spy is held through a
        // unique_ptr inside the vector.
        for (const auto &[name, signal] : partSignals)
            spies.emplace_back(name, std::make_unique<QSignalSpy>(&s, signal));
    }
    // The parts that signalled, each with its count.
    QStringList fired() const
    {
        // The result reads like {"transactions=1"} for one transactionsChanged emission. Entries
        // follow table order, and an empty list means no part signalled.
        QStringList out;
        for (const auto &[name, spy] : spies) {
            if (spy->count() > 0)
                out.append(QString::fromLatin1(name) + QLatin1Char('=') + QString::number(spy->count()));
        }
        return out;
    }
    // Keeps the table order, so the output of fired() is stable enough to compare with EXPECT_EQ.
    std::vector<std::pair<const char *, std::unique_ptr<QSignalSpy>>> spies;
};

// Store tests that can also start a store whose ledger file exists but
// never reads, and wait until it has given up retrying.
class LedgerIntegrity : public StoreTest {
protected:
    // Declares the ledger file present while the fake's reads produce no ledger. The helper then
    // walks the store through every retry on the manual clock until it gives up.
    DataStore &storeThatCannotOpenItsLedger()
    {
        persistence->fileExists = true;
        DataStore &s = makeStore();
        // Waits until the store reports that it is retrying and has queued exactly one sleep
        // beyond loopSleeps on the manual clock.
        EXPECT_TRUE(
            spinUntil([&] { return s.loadRetrying() && manualClock.pendingCount() == loopSleeps + 1; }));
        // Advances the clock by 3, 5, 10, 20 and 30 seconds in turn. After each step a new read
        // must start. Afterwards either another wait is queued or retrying has stopped.
        for (int wait : {3, 5, 10, 20, 30}) {
            // The read count is taken before advancing, so the spin below detects only a read
            // started by this advance.
            const int reads = persistence->loads();
            manualClock.advance(std::chrono::seconds(wait));
            EXPECT_TRUE(spinUntil([&] { return persistence->loads() > reads; }));
            EXPECT_TRUE(
                spinUntil([&] { return manualClock.pendingCount() == loopSleeps + 1 || !s.loadRetrying(); }));
        }
        // After the last wait the store must stop retrying and report the load as failed. It is
        // returned in that state.
        EXPECT_TRUE(spinUntil([&] { return !s.loadRetrying(); }));
        EXPECT_TRUE(s.loadFailed());
        return s;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Per-part change signals

TEST_F(LedgerIntegrity, AChangeSignalsItsOwnPartAndNoOther)
{
    DataStore &s = startStore();
    settle();
    Invoice inv;
    inv.id = QStringLiteral("inv-1");
    ImportRecord row;
    row.id = QStringLiteral("r-1");
    row.status = QStringLiteral("Parsed");
    // Inserted directly so that the "queue" case below has a row r-1 to remove.
    DataStoreTestAccess::mutate(s, [&](AppData &data) { data.imports.append(row); });

    struct Case {
        const char *part;
        std::function<void()> change;
    };
    // Each case names the one part its change must signal. The settings case goes through mutate
    // because it needs a change that touches settings alone.
    const Case cases[] = {
        {"transactions", [&] { s.saveTransaction(acmeTxn(QStringLiteral("t-9"), -4), true); }},
        {"vendors", [&] { s.saveContact(withId<Vendor>("v-1"), true); }},
        {"subscriptions", [&] { s.saveSubscription(withId<Subscription>("s-1"), true); }},
        {"budgets", [&] { s.saveBudget(QStringLiteral("Travel"), 120); }},
        {"products", [&] { s.saveProduct(withId<Product>("p-1"), true); }},
        {"invoices", [&] { s.saveInvoice(inv, true); }},
        {"queue", [&] { s.removeImport(QStringLiteral("r-1")); }},
        {"settings",
         [&] {
             DataStoreTestAccess::mutate(s,
                                         [](AppData &data) { data.settings.name = QStringLiteral("Ada"); });
         }},
        {"analysis", [&] { s.clearAnalysisHistory(); }},
        {"learning", [&] { s.recordParserAccuracy(3, 1); }},
    };
    // Fresh spies for each case keep counts from one change out of the next.
    for (const Case &c : cases) {
        PartSpies spies(s);
        QSignalSpy all(&s, &DataStore::dataChanged);
        c.change();
        // Exactly one part signal fires, exactly once, and it is the expected one.
        EXPECT_EQ(spies.fired(), QStringList{QString::fromLatin1(c.part) + QStringLiteral("=1")}) << c.part;
        EXPECT_EQ(all.count(), 1) << c.part << ": dataChanged follows every change";
    }

    // A refused change signals nothing.
    PartSpies spies(s);
    QSignalSpy all(&s, &DataStore::dataChanged);
    // A NaN amount is refused, and the assertions below require that neither a part signal nor
    // dataChanged fires.
    s.saveTransaction(acmeTxn(QStringLiteral("t-bad"), notANumber), true);
    EXPECT_TRUE(spies.fired().isEmpty());
    EXPECT_EQ(all.count(), 0);
}

// ---------------------------------------------------------------------------
// Edits while the stored ledger cannot be opened

TEST_F(LedgerIntegrity, EditsToALedgerThatCannotBeOpenedAreRefusedWithTheReason)
{
    // The store's load has failed before any edit is attempted.
    DataStore &s = storeThatCannotOpenItsLedger();
    ASSERT_FALSE(s.loadResolved());
    s.setLoggedIn(true);

    QSignalSpy changes(&s, &DataStore::dataChanged);
    // The edit must change nothing, emit nothing, and leave a toast explaining that the ledger
    // could not be opened and that a backup can be restored.
    s.saveTransaction(acmeTxn(QStringLiteral("t-new"), -20), true);
    EXPECT_TRUE(s.data().txns.isEmpty());
    EXPECT_EQ(changes.count(), 0);
    ASSERT_TRUE(s.toast());
    EXPECT_NE(*s.toast(), QStringLiteral("Transaction added"));
    EXPECT_TRUE(s.toast()->contains(QStringLiteral("could not be opened"))) << s.toast()->toStdString();
    EXPECT_TRUE(s.toast()->contains(QStringLiteral("restore a backup")));
    EXPECT_FALSE(s.startNewWorkspace(AppSettings{})) << "a new workspace would be lost the same way";
    // Advancing by commitDelay would run any debounced save. An empty saved list proves that
    // nothing was queued.
    manualClock.advance(DataStore::commitDelay);
    EXPECT_TRUE(persistence->saved.isEmpty());

    // A later read opens it; edits are accepted and saved from then on.
    persistence->answerLedger(ledgerNamed(QStringLiteral("Stored")));
    // The next read returns a one-transaction ledger, so after the edit there are 2 transactions:
    // the stored t-1 plus t-new.
    s.retryLoadIfUnresolved();
    ASSERT_TRUE(spinUntil([&] { return s.loadResolved(); }));
    EXPECT_FALSE(s.loadFailed());
    s.saveTransaction(acmeTxn(QStringLiteral("t-new"), -20), true);
    EXPECT_EQ(s.data().txns.size(), 2);
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction added"));
    ASSERT_FALSE(persistence->saved.isEmpty());
    // The accepted edit reaches the fake's saved list with both transactions.
    EXPECT_EQ(persistence->saved.last().txns.size(), 2);
}

// ---------------------------------------------------------------------------
// Values the ledger cannot hold

TEST_F(LedgerIntegrity, NonFiniteOrOutOfRangeValuesAreRefusedAndTheLedgerKept)
{
    DataStore &s = startStore();
    DataStoreTestAccess::setData(s, ledgerNamed(QStringLiteral("Acme")));
    settle();
    // Snapshot against which every refused case is compared, so a refusal must leave the whole
    // ledger untouched.
    const AppData before = s.data();

    struct Case {
        const char *what;
        std::function<void(AppData &)> change;
        const char *path;
    };
    // Each case pairs a change with the field path the toast must name. A finite 1e14 amount is
    // refused just like infinity and NaN.
    const Case cases[] = {
        {"infinite amount", [](AppData &d) { d.txns[0].amount = infinity; }, "txns[0].amount"},
        {"NaN tax", [](AppData &d) { d.txns[0].taxAmount = notANumber; }, "txns[0].taxAmount"},
        {"amount out of range", [](AppData &d) { d.txns[0].amount = 1e14; }, "txns[0].amount"},
        {"NaN line quantity",
         [](AppData &d) {
             // The path expected for this case is lineItems[0].quantity, without a txns prefix.
             TransactionLineItem line = withId<TransactionLineItem>("l-1");
             line.quantity = notANumber;
             d.txns[0].lineItems.append(line);
         },
         "lineItems[0].quantity"},
        {"infinite subscription",
         [](AppData &d) {
             Subscription sub = withId<Subscription>("s-1");
             // A negative infinity is refused just like a positive one.
             sub.amount = -infinity;
             d.subs.append(sub);
         },
         "subs[0].amount"},
        {"NaN budget limit", [](AppData &d) { d.budgets[0].limit = notANumber; }, "budgets[0].limit"},
        {"NaN start balance", [](AppData &d) { d.settings.startBalance = notANumber; },
         "settings.startBalance"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(DataStoreTestAccess::mutate(s, c.change)) << c.what;
        EXPECT_EQ(s.data(), before) << c.what;
        ASSERT_TRUE(s.toast()) << c.what;
        // The toast begins "Not saved —" and is of the failure kind.
        EXPECT_TRUE(s.toast()->startsWith(QStringLiteral("Not saved \u2014"))) << c.what;
        EXPECT_EQ(s.toastKind(), DataStore::ToastKind::failure) << c.what;
        EXPECT_TRUE(s.toast()->contains(QString::fromLatin1(c.path)))
            << c.what << ": " << s.toast()->toStdString();
    }

    // The conversion that used to make the amount infinite is refused where
    // it arises, and nothing is scheduled for saving.
    s.convertForeignReceipt(QStringLiteral("t-1"), 1e307);
    // With the -12.5 amount, a rate of 1e307 gives -1.25e308, which is far outside the range
    // refused above. A NaN rate gives NaN. Both leave the ledger as it was.
    EXPECT_EQ(s.data(), before);
    s.convertForeignReceipt(QStringLiteral("t-1"), notANumber);
    EXPECT_EQ(s.data(), before);
    // A refused conversion must not schedule a commit either.
    EXPECT_FALSE(s.hasPendingCommit());

    // An editor save with a non-finite amount: no success toast, no save.
    s.saveTransaction(acmeTxn(QStringLiteral("t-2"), infinity), true);
    // An editor save with an infinite amount is refused like a raw change. It shows no success
    // toast, and no save is left to run.
    EXPECT_EQ(s.data(), before);
    EXPECT_NE(s.toast(), QStringLiteral("Transaction added"));
    manualClock.advance(DataStore::commitDelay);
    EXPECT_TRUE(persistence->saved.isEmpty());

    // A sane rate still converts.
    s.convertForeignReceipt(QStringLiteral("t-1"), 2);
    // Rate 2 turns -12.5 into -25.
    EXPECT_EQ(s.data().txns[0].amount, -25);
}

// Covers duplicate ids and links to missing records, for both small and large changes.
TEST_F(LedgerIntegrity, ChangesThatBreakIdsOrReferencesAreRefused)
{
    DataStore &s = startStore();
    AppData ledger = ledgerNamed(QStringLiteral("Acme"));
    // A stored oddity: a row linked to a transaction deleted long ago.
    ImportRecord stale;
    // Placed with setData, so the ledger starts out holding an import row linked to a transaction
    // that does not exist.
    stale.id = QStringLiteral("r-old");
    stale.linkedTxnId = QStringLiteral("t-gone");
    ledger.imports.append(stale);
    DataStoreTestAccess::setData(s, ledger);
    settle();
    const AppData before = s.data();

    struct Case {
        const char *what;
        std::function<void(AppData &)> change;
        const char *reason;
    };
    // Reasons quote the id in typographic quotes, and row indexes count the stale row r-old at
    // position 0. That is why the first new row reports as imports[1].
    const Case cases[] = {
        {"a second transaction with the same id", [](AppData &d) { d.txns.prepend(acmeTxn("t-1", -3)); },
         "\u201Ct-1\u201D is used twice in txns"},
        {"a second budget for one category", [](AppData &d) { d.budgets.append(d.budgets[0]); },
         "used twice"},
        {"an import row linked to no transaction",
         [](AppData &d) {
             ImportRecord row;
             row.id = QStringLiteral("r-1");
             row.linkedTxnId = QStringLiteral("t-missing");
             d.imports.append(row);
         },
         "imports[1].linkedTxnId refers to a record that does not exist"},
        // Large changes are checked through hashes rather than scans; the
        // same faults must still be found.
        {"an exact copy of a transaction among many new ones",
         [](AppData &d) {
             // Twelve new transactions plus a copy of t-1 make a large change. The duplicate id
             // must still be found.
             for (int i = 0; i < 12; ++i)
                 d.txns.append(acmeTxn(QStringLiteral("t-new-%1").arg(i), -1 - i));
             d.txns.append(d.txns.constFirst());
         },
         "“t-1” is used twice in txns"},
        {"one dangling link among many rows",
         [](AppData &d) {
             // Rows r-new-0 to r-new-11 sit at indexes 1 to 12 and link to the existing t-1. The
             // dangling row therefore lands at index 13.
             for (int i = 0; i < 12; ++i) {
                 ImportRecord row;
                 row.id = QStringLiteral("r-new-%1").arg(i);
                 row.linkedTxnId = QStringLiteral("t-1");
                 d.imports.append(row);
             }
             ImportRecord row;
             row.id = QStringLiteral("r-dangling");
             row.linkedTxnId = QStringLiteral("t-missing");
             d.imports.append(row);
         },
         "imports[13].linkedTxnId refers to a record that does not exist"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(DataStoreTestAccess::mutate(s, c.change)) << c.what;
        EXPECT_EQ(s.data(), before) << c.what;
        ASSERT_TRUE(s.toast());
        EXPECT_TRUE(s.toast()->contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << s.toast()->toStdString();
    }

    // A reference that resolves is fine, and the stored oddity does not
    // block an unrelated edit of its own row.
    EXPECT_TRUE(DataStoreTestAccess::mutate(s, [](AppData &d) {
        // Editing the stale row itself is accepted, even though its link still points at nothing.
        // So is a new row r-2 that links to t-1.
        d.imports[0].status = QStringLiteral("Scan Failed");
        ImportRecord row;
        row.id = QStringLiteral("r-2");
        row.linkedTxnId = QStringLiteral("t-1");
        d.imports.append(row);
    }));
    // Saving over an existing id with the new flag false reports an update.
    s.saveTransaction(acmeTxn(QStringLiteral("t-1"), -30), false);
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction updated"));
}

// ---------------------------------------------------------------------------
// Saves that do not reach the disk

TEST_F(LedgerIntegrity, FailedSavesReachTheUserOnceAndStayUntilASaveSucceeds)
{
    DataStore &s = startStore();
    settle();
    // The fake hands the store's save-report callback to the test, which later calls it to say
    // whether a write succeeded.
    ASSERT_TRUE(persistence->saveReport);
    QSignalSpy errors(&s, &DataStore::saveErrorChanged);
    QSignalSpy toasts(&s, &DataStore::toastChanged);

    s.saveTransaction(acmeTxn(QStringLiteral("t-1"), -5), true);
    // The reason given by the operating system is passed into the failure toast.
    persistence->saveReport(QStringLiteral("could not write /data/ledger.enc (No space left on device)"));
    ASSERT_TRUE(s.saveError());
    EXPECT_TRUE(s.toast()->contains(QStringLiteral("No space left on device"))) << s.toast()->toStdString();
    EXPECT_TRUE(s.toast()->startsWith(QStringLiteral("Not saved")));
    EXPECT_EQ(s.toastKind(), DataStore::ToastKind::failure);
    const int toastsAfterFirst = toasts.count();

    // Further failures keep the state without telling the user again.
    persistence->saveReport(QStringLiteral("could not write /data/ledger.enc (No space left on device)"));
    // A repeated failure leaves the error set but adds no toast.
    EXPECT_EQ(toasts.count(), toastsAfterFirst);
    EXPECT_TRUE(s.saveError());
    EXPECT_EQ(s.data().txns.size(), 1) << "the ledger in memory is kept";

    // The next save retries; its success clears the error.
    s.saveTransaction(acmeTxn(QStringLiteral("t-2"), -6), true);
    // The next edit writes the whole ledger again, now holding 2 transactions.
    EXPECT_EQ(persistence->saved.last().txns.size(), 2);
    // nullopt reports success, which clears the error.
    persistence->saveReport(std::nullopt);
    EXPECT_FALSE(s.saveError());
    EXPECT_EQ(errors.count(), 3);
}

TEST_F(LedgerIntegrity, WhileSavesFailNoEditIsToldAsSaved)
{
    DataStore &s = startStore();
    settle();
    // The same failure text is reported after every edit below.
    const QString full = QStringLiteral("could not write /data/ledger.enc (No space left on device)");
    s.saveTransaction(acmeTxn(QStringLiteral("t-1"), -5), true);
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction added"));
    // The save made by the edit has not been reported as failed yet, so no change counts as
    // unsaved. The failure report on the next line flips this.
    EXPECT_FALSE(s.unsavedChanges());
    persistence->saveReport(full);
    EXPECT_TRUE(s.unsavedChanges());

    // Each kind of record operation, while the disk refuses every write.
    const std::pair<QString, std::function<void()>> edits[] = {
        {QStringLiteral("Transaction added"),
         [&] { s.saveTransaction(acmeTxn(QStringLiteral("t-2"), -6), true); }},
        {QStringLiteral("Transaction updated"),
         [&] { s.saveTransaction(acmeTxn(QStringLiteral("t-2"), -7), false); }},
        {QStringLiteral("Transaction deleted"), [&] { s.deleteTransaction(QStringLiteral("t-2")); }},
        {QStringLiteral("Subscription added"),
         [&] {
             Subscription sub = withId<Subscription>("s-1");
             sub.name = QStringLiteral("Hosting");
             sub.amount = 9;
             s.saveSubscription(sub, true);
         }},
        {QStringLiteral("Budget saved"), [&] { s.saveBudget(QStringLiteral("Office"), 250); }},
        {QStringLiteral("Product added"),
         [&] {
             Product product = withId<Product>("p-1");
             product.name = QStringLiteral("Templates");
             s.saveProduct(product, true);
         }},
        {QStringLiteral("Contact added"),
         [&] {
             Vendor contact = withId<Vendor>("v-1");
             contact.name = QStringLiteral("Harbor Print");
             s.saveContact(contact, true);
         }},
    };
    // Each edit runs while the previous save is still reported failed. Its toast must be the usual
    // wording plus notSavedYetSuffix, in the failure kind. The failure is then reported again for
    // the next edit.
    for (const auto &[done, edit] : edits) {
        SCOPED_TRACE(done.toStdString());
        edit();
        ASSERT_TRUE(s.toast());
        EXPECT_EQ(*s.toast(), done + DataStore::notSavedYetSuffix);
        EXPECT_EQ(s.toastKind(), DataStore::ToastKind::failure) << "never the check mark of success";
        persistence->saveReport(full);
    }

    // A save that succeeds ends it: edits are told as done again.
    persistence->saveReport(std::nullopt);
    // One successful report clears the unsaved state, and the next edit gets the plain
    // confirmation toast.
    EXPECT_FALSE(s.unsavedChanges());
    s.saveBudget(QStringLiteral("Office"), 300);
    EXPECT_EQ(s.toast(), QStringLiteral("Budget saved"));
    EXPECT_EQ(s.toastKind(), DataStore::ToastKind::confirmation);
    // A debounced save still to run is a change the disk does not hold.
    s.scheduleCommit();
    // A debounced commit that has been scheduled but not yet run also counts as unsaved.
    EXPECT_TRUE(s.unsavedChanges());
}

// ---------------------------------------------------------------------------
// Start-up reads

TEST_F(LedgerIntegrity, OneStartupReadAtATimeAndALaterChangeIsNeverReplaced)
{
    // The gate holds the first read until it is released. It is shared so the fake's copy of the
    // lambda keeps it alive.
    auto gate = std::make_shared<QSemaphore>();
    persistence->fileExists = true;
    persistence->answer([gate]() -> std::optional<AppData> {
        gate->acquire();
        return ledgerNamed(QStringLiteral("Stored"));
    });
    DataStore &s = makeStore();
    ASSERT_TRUE(spinUntil([&] { return persistence->loads() == 1; }));

    // The window becomes active while the first read still runs.
    s.retryLoadIfUnresolved();
    // Both retries arrive while the first read is blocked. A 50 ms spin with a predicate that
    // never holds just runs the event loop, and still only one read may have started.
    s.retryLoadIfUnresolved();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(persistence->loads(), 1);

    // Releasing the gate lets the read finish with the one-transaction "Stored" ledger.
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return s.loadResolved(); }));
    s.saveTransaction(acmeTxn(QStringLiteral("t-2"), -7), true);
    // A retry after the load resolved and an edit was made must not read again. Otherwise the edit
    // could be replaced, so the count stays at 2 transactions.
    s.retryLoadIfUnresolved();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(persistence->loads(), 1);
    EXPECT_EQ(s.data().txns.size(), 2);
}

TEST_F(LedgerIntegrity, ReadThatFinishesAfterTheLedgerWasReplacedIsDropped)
{
    // The read is held at the gate until the test has restored a backup and edited the result.
    auto gate = std::make_shared<QSemaphore>();
    persistence->fileExists = true;
    persistence->answer([gate]() -> std::optional<AppData> {
        gate->acquire();
        return ledgerNamed(QStringLiteral("Slow read"));
    });
    persistence->backupContent = ledgerNamed(QStringLiteral("Backup"));
    DataStore &s = makeStore();
    ASSERT_TRUE(spinUntil([&] { return persistence->loads() == 1; }));

    // The user restores a backup while the slow read runs.
    ASSERT_TRUE(s.importBackup(QByteArrayLiteral("pw|backup"), QStringLiteral("pw")));
    // The new transaction goes ahead of the backup's t-1, which is why the last row below still
    // carries the "Backup" merchant.
    s.saveTransaction(acmeTxn(QStringLiteral("t-2"), -7), true);
    gate->release();
    // The insight refresh is taken as the sign that the store has handled the finished read. The
    // read's "Slow read" ledger must have been dropped.
    ASSERT_TRUE(spinUntil([&] { return s.hasPendingInsightRefresh(); }));
    EXPECT_EQ(s.data().txns.size(), 2);
    EXPECT_EQ(s.data().txns.last().merchant, QStringLiteral("Backup"));
}

// ---------------------------------------------------------------------------
// Turning sync off

TEST_F(LedgerIntegrity, SyncOffOverACopyThatDoesNotOpenKeepsTheLocalLedgerAndSaysSo)
{
    // An account is present and sync is switched on through its settings key before sync is turned
    // off.
    persistence->accountPresent = true;
    DataStore &s = startStore();
    DataStoreTestAccess::setData(s, ledgerNamed(QStringLiteral("Local")));
    QSettings().setValue(DataStore::syncEnabledKey, true);
    settle();

    // The remote copy will not open, so the local ledger must be kept, saved, and the user told
    // why.
    persistence->copyOpens = false;
    s.setCloudSync(false);
    EXPECT_FALSE(DataStore::syncEnabled());
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("Local"));
    ASSERT_FALSE(persistence->saved.isEmpty());
    EXPECT_EQ(persistence->saved.last().txns[0].merchant, QStringLiteral("Local"));
    EXPECT_TRUE(s.toast()->contains(QStringLiteral("could not be opened"))) << s.toast()->toStdString();
}
