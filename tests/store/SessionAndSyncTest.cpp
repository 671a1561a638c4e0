/*
 * Drives DataStore through sign-out, encrypted backup export and import, the sync-folder switch,
 * synced-copy restore and change notices, first upload, parser accuracy, the importing flag, reset
 * and account deletion. Each test calls the store's public methods and then checks what the fakes
 * recorded. FakePersistence keeps ordinary saves in saved, writes to the file the ledger is read
 * from in savedToActive, plus counters for copies, seeds, wipes and monitoring starts and stops.
 * The auth double holds the stored credentials. Sync state is read back through the static
 * syncEnabled, which some cases seed through QSettings before starting a store. Those cases
 * replace persistence and reset the store on every pass, so each case starts fresh.
 */
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"
#include "services_auth/AuthTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

// Builds an empty ledger with one transaction whose merchant marks it, so a test can tell which
// ledger ended up in memory or on disk.
AppData ledgerWithMerchant(const QString &merchant)
{
    AppData data = AppData::empty();
    Transaction t;
    t.id = QStringLiteral("t-1");
    t.merchant = merchant;
    data.txns.append(t);
    return data;
}

// Writes a small file and fails the test if it cannot be opened. It returns the path either way,
// so callers can later check whether the file still exists.
QString writeFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("receipt");
    return path;
}

} // namespace

TEST_F(StoreTest, SignOutWritesThePendingSaveFirstAndForgetsTheSection)
{
    DataStore &s = startStore();
    settle();
    s.setLoggedIn(true);
    s.navigate(Section::vendors);
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.settings.name = QStringLiteral("Ada"); });
    s.scheduleCommit();
    // signOut writes the pending commit before logging out, which is why the save carries the name
    // set just above.
    s.signOut();
    ASSERT_EQ(persistence->saved.size(), 1);
    EXPECT_EQ(persistence->saved[0].settings.name, QStringLiteral("Ada"));
    EXPECT_FALSE(s.loggedIn());
    EXPECT_EQ(s.section(), Section::overview);
    // Signing out also removes the remembered section from QSettings, so the next session opens on
    // the overview.
    EXPECT_FALSE(QSettings().contains(DataStore::lastSectionKey));
    s.signOut();
    EXPECT_EQ(persistence->saved.size(), 1) << "nothing pending the second time";
}

TEST_F(StoreTest, BackupExportSavesFirstAndCarriesTheAccountRecord)
{
    DataStore &s = startStore();
    settle();
    auth->credentials = QByteArrayLiteral("{\"username\":\"ada\"}");
    // The fake export joins the password with a fixed suffix, so the result shows which password
    // reached it.
    EXPECT_EQ(s.exportBackup(QStringLiteral("pw")), QByteArrayLiteral("pw|backup"));
    // Export writes the ledger first, so the backup matches what is on disk.
    EXPECT_EQ(persistence->saved.size(), 1);
    // The account record read from the auth double is handed to the export unchanged.
    EXPECT_EQ(persistence->exportedCredentials, auth->credentials);
}

TEST_F(StoreTest, BackupImportWithTheWrongPasswordChangesNothing)
{
    DataStore &s = startStore();
    settle();
    persistence->backupContent = ledgerWithMerchant(QStringLiteral("Restored"));
    // A wrong password returns false, shows the failure toast, and leaves the ledger, saves and
    // stored credentials untouched.
    EXPECT_FALSE(s.importBackup(QByteArrayLiteral("pw|backup"), QStringLiteral("wrong")));
    EXPECT_EQ(s.toast(), QStringLiteral("Import failed \u2014 wrong password or corrupt file."));
    EXPECT_TRUE(s.data().txns.isEmpty());
    EXPECT_TRUE(persistence->saved.isEmpty());
    EXPECT_FALSE(auth->credentials.has_value());
}

TEST_F(StoreTest, BackupImportRestoresLedgerAndAccountEvenBeforeTheLoadResolved)
{
    persistence->fileExists = true; // unreadable ledger: the load stays unresolved
    DataStore &s = makeStore();
    ASSERT_TRUE(
        spinUntil([&] { return persistence->loads() == 1 && manualClock.pendingCount() == loopSleeps + 1; }));
    persistence->backupContent = ledgerWithMerchant(QStringLiteral("Restored"));
    persistence->backupCredentials = QByteArrayLiteral("account");
    // Import is accepted even though the startup load never resolved.
    EXPECT_TRUE(s.importBackup(QByteArrayLiteral("pw|backup"), QStringLiteral("pw")));
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("Restored"));
    EXPECT_EQ(auth->credentials, QByteArrayLiteral("account"));
    // The restore is the user's answer to the unreadable file: it is kept.
    EXPECT_TRUE(s.loadResolved());
    // The restored ledger goes to the file the ledger is read from, not through an ordinary save.
    ASSERT_EQ(persistence->savedToActive.size(), 1);
    EXPECT_EQ(persistence->savedToActive[0].txns[0].merchant, QStringLiteral("Restored"));

    // A retry that now finds nothing newer does not undo it.
    manualClock.advance(3s);
    // The 3 s advance lets the pending retry read run. The always-false predicate only spins the
    // event loop for a bounded while, so that retry can come back.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("Restored"));
}

TEST_F(StoreTest, BackupImportKeepsTheLedgerWhenTheAccountCannotBeStored)
{
    DataStore &s = startStore();
    persistence->backupContent = ledgerWithMerchant(QStringLiteral("Restored"));
    persistence->backupCredentials = QByteArrayLiteral("account");
    // The auth double refuses to store the account, yet the restore still succeeds and the ledger
    // stays replaced.
    auth->failSavingCredentials = true;
    EXPECT_TRUE(s.importBackup(QByteArrayLiteral("pw|backup"), QStringLiteral("pw")));
    EXPECT_EQ(s.data().txns.size(), 1);
}

TEST_F(StoreTest, BackupImportReplacesNothingUnlessTheLedgerWasKeptAside)
{
    DataStore &s = startStore();
    settle();
    DataStoreTestAccess::setData(s, ledgerWithMerchant(QStringLiteral("Current")));
    persistence->backupContent = ledgerWithMerchant(QStringLiteral("Restored"));
    persistence->ledgerCopyKept = false;
    // The fake could not keep a copy of the current ledger, so the import is refused: the current
    // merchant remains and nothing is saved.
    EXPECT_FALSE(s.importBackup(QByteArrayLiteral("pw|backup"), QStringLiteral("pw")));
    EXPECT_EQ(s.toast(), DataStore::ledgerNotKeptToast);
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("Current"));
    EXPECT_TRUE(persistence->saved.isEmpty());

    // In the background: a wrong password never asks for the copy; the right
    // one keeps it and then restores.
    persistence->ledgerCopyKept = true;
    const int copiesBefore = persistence->ledgerCopies;
    EXPECT_FALSE(
        valueOf(s.importBackupInBackground(QByteArrayLiteral("pw|backup"), QStringLiteral("wrong"))));
    // A wrong password fails before a copy is requested, since the copy count does not move.
    EXPECT_EQ(persistence->ledgerCopies, copiesBefore);
    EXPECT_EQ(s.toast(), DataStore::importFailedToast);
    EXPECT_TRUE(valueOf(s.importBackupInBackground(QByteArrayLiteral("pw|backup"), QStringLiteral("pw"))));
    // The right password makes exactly one copy and then restores.
    EXPECT_EQ(persistence->ledgerCopies, copiesBefore + 1);
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("Restored"));
    EXPECT_EQ(valueOf(s.exportBackupInBackground(QStringLiteral("pw2"))), QByteArrayLiteral("pw2|backup"));
}

TEST_F(StoreTest, ARestoredBackupGoesToTheFileTheLedgerIsReadFromAndSaysWhere)
{
    const struct {
        bool syncOn;
        QString place;
        QString path;
    } cases[] = {
        {false, QStringLiteral("on this computer"), QStringLiteral("/data/Kestova/ledger.enc")},
        {true, QStringLiteral("in the sync folder"), QStringLiteral("/sync/Documents/ledger.enc")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.place.toStdString());
        // The switch is seeded in QSettings before the store starts, so each case starts with sync
        // in a known state.
        QSettings().setValue(DataStore::syncEnabledKey, c.syncOn);
        // A fresh fake per case, so earlier recordings cannot leak between passes.
        persistence = std::make_shared<FakePersistence>();
        persistence->accountPresent = true;
        persistence->ledgerPath = c.path;
        DataStore &s = startStore();
        settle();
        AppData restored = ledgerWithMerchant(QStringLiteral("Restored"));
        // Written on a computer whose switch stood the other way.
        restored.settings.iCloudSync = !c.syncOn;
        persistence->backupContent = restored;
        ASSERT_TRUE(s.importBackup(QByteArrayLiteral("pw|backup"), QStringLiteral("pw")));
        // Into the file that is read, whatever a plain save would pick.
        ASSERT_EQ(persistence->savedToActive.size(), 1);
        EXPECT_EQ(persistence->savedToActive[0].txns[0].merchant, QStringLiteral("Restored"));
        // The restored ledger's own sync setting is overwritten to match the switch.
        EXPECT_EQ(persistence->savedToActive[0].settings.iCloudSync, c.syncOn);
        EXPECT_TRUE(persistence->saved.isEmpty());
        // The switch itself is unchanged by the restored ledger.
        EXPECT_EQ(DataStore::syncEnabled(), c.syncOn);
        ASSERT_TRUE(s.toast());
        EXPECT_TRUE(s.toast()->contains(c.place)) << s.toast()->toStdString();
        // The toast names both the place, local or sync folder, and the exact file path.
        EXPECT_TRUE(s.toast()->contains(c.path)) << s.toast()->toStdString();
        // Releasing the store lets the next case construct a new one against the new fake.
        store.reset();
    }
}

TEST_F(StoreTest, TurningSyncOnWritesTheLedgerIntoTheFolderAtOnceOrStaysOff)
{
    DataStore &s = startStore();
    settle();
    DataStoreTestAccess::setData(s, ledgerWithMerchant(QStringLiteral("Local")));
    persistence->accountPresent = true;
    QSignalSpy switched(&s, &DataStore::syncEnabledChanged);

    // No copy in the folder: this ledger is written there now, not with a
    // first upload half a minute later.
    s.setCloudSync(true);
    EXPECT_TRUE(DataStore::syncEnabled());
    EXPECT_EQ(switched.count(), 1);
    ASSERT_EQ(persistence->savedToActive.size(), 1);
    EXPECT_EQ(persistence->savedToActive[0].txns[0].merchant, QStringLiteral("Local"));
    EXPECT_TRUE(persistence->savedToActive[0].settings.iCloudSync);
    // Turning sync on starts folder monitoring once.
    EXPECT_EQ(persistence->monitoringStarts, 1);
    EXPECT_EQ(s.toast(), DataStore::syncEnabledToast);
    // The sync date is stamped with the clock time of the write.
    EXPECT_EQ(s.lastSyncDate(), manualClock.now());

    // A folder that does not take the write: sync stays off, and says why.
    s.setCloudSync(false);
    // The fake makes the next write to the active file fail with this reason.
    persistence->activeWriteFailure = QStringLiteral("the disk is full");
    s.setCloudSync(true);
    EXPECT_FALSE(DataStore::syncEnabled());
    EXPECT_FALSE(s.data().settings.iCloudSync);
    ASSERT_TRUE(s.toast());
    EXPECT_TRUE(s.toast()->contains(QStringLiteral("the disk is full"))) << s.toast()->toStdString();
    EXPECT_EQ(s.toastKind(), DataStore::ToastKind::failure);
    // Two stops: one from the explicit switch-off and one from the failed attempt rolling back.
    EXPECT_EQ(persistence->monitoringStops, 2);
    // The change signal also fires during the failed attempt, so listeners see the switch go back
    // off.
    EXPECT_EQ(switched.count(), 4);
}

TEST_F(StoreTest, SyncOnWithACopyThisComputerCannotOpenChangesNothing)
{
    DataStore &s = startStore();
    settle();
    DataStoreTestAccess::setData(s, ledgerWithMerchant(QStringLiteral("Local")));
    persistence->accountPresent = true;
    persistence->copyExists = true;
    // A copy exists in the folder, but reads return nothing, so this computer cannot open it.
    persistence->answerNothing();
    s.setCloudSync(true);
    EXPECT_EQ(s.toast(), DataStore::foreignCloudCopyToast);
    EXPECT_FALSE(DataStore::syncEnabled());
    EXPECT_FALSE(s.data().settings.iCloudSync);
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("Local"));
    // Sync stays off: monitoring never starts, the local ledger stays in memory, and nothing is
    // written.
    EXPECT_EQ(persistence->monitoringStarts, 0);
    EXPECT_TRUE(persistence->saved.isEmpty());
}

TEST_F(StoreTest, RecentParserAccuracyUsesTheLastThirtySamples)
{
    DataStore &s = startStore();
    auto withSamples = [&](QList<std::pair<int, int>> samples) {
        DataStoreTestAccess::mutate(s, [&](AppData &data) {
            data.parserAccuracy.clear();
            for (auto [presented, corrected] : samples) {
                ParserAccuracySample sample;
                sample.fieldsPresented = presented;
                sample.fieldsCorrected = corrected;
                data.parserAccuracy.append(sample);
            }
        });
        return s.recentParserAccuracy();
    };
    EXPECT_FALSE(withSamples({}).has_value());
    // Samples that present no fields give no value rather than a division by zero.
    EXPECT_FALSE(withSamples({{0, 0}, {0, 0}}).has_value());
    // 12 corrections out of 10 presented fields gives 0.0, so the result never drops below zero.
    EXPECT_EQ(withSamples({{10, 12}}), 0.0);
    // 1 − 2/10 = 0.8.
    EXPECT_EQ(withSamples({{10, 2}}), 0.8);
    QList<std::pair<int, int>> forty(10, {10, 10});
    forty += QList<std::pair<int, int>>(30, {10, 1});
    // Ten fully corrected samples come first, then thirty with 1 correction in 10 fields. The last
    // thirty give 1 − 30/300 = 0.9, whereas all forty would give 1 − 130/400 = 0.675, so the older
    // ten are ignored.
    EXPECT_DOUBLE_EQ(*withSamples(forty), 0.9);
}

TEST_F(StoreTest, ImportingCoversRefineRetriesAndReadings)
{
    DataStore &s = startStore();
    EXPECT_FALSE(s.isImporting());
    s.setRefineTotal(5);
    s.setRefineDone(3);
    EXPECT_TRUE(s.isRefining());
    EXPECT_TRUE(s.isImporting());
    s.setRefineDone(5);
    // Refining stops counting as importing once done reaches total.
    EXPECT_FALSE(s.isImporting());
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        ImportRecord row;
        row.status = QStringLiteral("Parsing\u2026");
        data.imports.append(row);
    });
    // An import row still reading "Parsing…" makes the store count as importing again.
    EXPECT_TRUE(s.isImporting());
}

TEST_F(StoreTest, SyncSwitch)
{
    DataStore &s = startStore();
    settle();
    // Without a sync folder nothing changes but the message.
    s.setCloudSync(true);
    EXPECT_FALSE(DataStore::syncEnabled());
    EXPECT_FALSE(s.data().settings.iCloudSync);
    EXPECT_EQ(s.toast(),
              QStringLiteral("Sync folder not available \u2014 choose a writable folder in Settings"));

    // On with a synced copy: the copy replaces the ledger in memory.
    persistence->accountPresent = true;
    persistence->copyExists = true;
    // Reads of the synced copy now return this ledger.
    persistence->answerLedger(ledgerWithMerchant(QStringLiteral("From the copy")));
    s.setCloudSync(true);
    EXPECT_TRUE(DataStore::syncEnabled());
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("From the copy"));
    EXPECT_TRUE(s.data().settings.iCloudSync);
    // Taking the copy is saved once, monitoring starts once, and one download of the copy is
    // requested.
    EXPECT_EQ(persistence->saved.size(), 1);
    EXPECT_EQ(persistence->monitoringStarts, 1);
    EXPECT_EQ(persistence->downloadRequests, 1);
    EXPECT_EQ(s.toast(), QStringLiteral("Folder sync enabled \u2014 ledger is encrypted before upload"));

    s.setCloudSync(false);
    EXPECT_FALSE(DataStore::syncEnabled());
    EXPECT_FALSE(s.data().settings.iCloudSync);
    // Switching off copies the ledger back to local storage, stops monitoring, and saves again,
    // which brings the save count to two.
    EXPECT_EQ(persistence->copiesToLocal, 1);
    EXPECT_EQ(persistence->monitoringStops, 1);
    EXPECT_EQ(persistence->saved.size(), 2);
    EXPECT_EQ(s.toast(), QStringLiteral("Folder sync disabled \u2014 ledger stored locally only"));
}

TEST_F(StoreTest, RestoreOfferAcceptedWaitsForTheCopy)
{
    persistence->accountPresent = true;
    persistence->copyExists = true;
    auth->account = true;
    DataStore &s = startStore();
    // An existing account and a copy in the folder lead to a restore offer at start-up.
    ASSERT_TRUE(s.pendingCloudRestore());
    s.restoreFromCloud();
    EXPECT_FALSE(s.pendingCloudRestore());
    EXPECT_TRUE(DataStore::syncEnabled());
    EXPECT_EQ(persistence->downloadRequests, 1);
    // After accepting, sync is on and a download is requested, but the load stays unresolved until
    // the copy arrives.
    EXPECT_FALSE(s.loadResolved());
    s.scheduleCommit();
    manualClock.advance(DataStore::commitDelay);
    // A commit that fires while the store waits for the copy saves nothing.
    EXPECT_TRUE(persistence->saved.isEmpty());

    // The copy arrives.
    persistence->answerLedger(ledgerWithMerchant(QStringLiteral("Synced")));
    // Calling the callback the store installed on the fake stands in for a folder change notice.
    persistence->callbacks.cloudFileChanged();
    EXPECT_TRUE(s.loadResolved());
    EXPECT_TRUE(persistence->cloudReady);
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("Synced"));
    EXPECT_EQ(s.lastSyncDate(), manualClock.now());
}

TEST_F(StoreTest, ChangedCopyWaitsWhileAReadingRunsOrEditsAreUnsaved)
{
    DataStore &s = startStore();
    persistence->answerLedger(ledgerWithMerchant(QStringLiteral("Synced")));
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        ImportRecord row;
        row.status = QStringLiteral("Parsing\u2026");
        data.imports.append(row);
    });
    // While an import row still reads "Parsing…", the notice is not taken: the ledger stays empty
    // and the fake's forgottenModDates counter goes up once.
    s.handleCloudFileChanged();
    EXPECT_TRUE(s.data().txns.isEmpty());
    EXPECT_EQ(persistence->forgottenModDates, 1);
    EXPECT_TRUE(s.lastSyncDate().has_value());

    DataStoreTestAccess::mutate(s, [](AppData &data) { data.imports.clear(); });
    s.scheduleCommit();
    // A pending commit also defers the notice, because taking the copy would drop the unsaved
    // edit.
    s.handleCloudFileChanged();
    EXPECT_TRUE(s.data().txns.isEmpty()) << "a pending save would be lost";
    EXPECT_EQ(persistence->forgottenModDates, 2);

    s.flushPendingCommit();
    // With nothing pending and no reading running, the notice replaces the ledger with the copy.
    s.handleCloudFileChanged();
    EXPECT_EQ(s.data().txns.size(), 1);
}

TEST_F(StoreTest, FirstUploadSeedsOnlyALedgerWithUserData)
{
    DataStore &s = startStore();
    persistence->fileExists = true;
    // A ledger without user data is not uploaded and does not stamp a sync date, even though a
    // file exists.
    s.handleReadyForFirstUpload();
    EXPECT_EQ(persistence->seeds, 0);
    EXPECT_FALSE(s.lastSyncDate().has_value());
    DataStoreTestAccess::setData(s, ledgerWithMerchant(QStringLiteral("Acme")));
    // Once the ledger has user data, it seeds the folder once, marks the cloud side ready and
    // stamps the sync time.
    s.handleReadyForFirstUpload();
    EXPECT_EQ(persistence->seeds, 1);
    EXPECT_TRUE(persistence->cloudReady);
    EXPECT_EQ(s.lastSyncDate(), manualClock.now());
}

TEST_F(StoreTest, ResetEmptiesRecordsAndBrandingButKeepsProfileAndHistory)
{
    DataStore &s = startStore();
    settle();
    const QString receipt = writeFile(*DataStore::receiptsFolder() + QStringLiteral("/a.pdf"));
    DataStoreTestAccess::mutate(s, [&](AppData &data) {
        data = ledgerWithMerchant(QStringLiteral("Acme"));
        data.settings.name = QStringLiteral("Ada");
        data.settings.currency = QStringLiteral("EUR");
        data.settings.logoName = QStringLiteral("Brand");
        data.settings.logoNameFontSize = 30;
        data.settings.startBalance = 100;
        data.parserAccuracy.append(ParserAccuracySample{});
        ImportRecord row;
        // The import row points at a receipt stored inside the store's receipts folder.
        row.storedPath = receipt;
        data.imports.append(row);
    });
    // Reset clears transactions, budgets and imports, removes branding, restores the logo font
    // size to 17, zeroes the start balance and deletes the stored receipt. It keeps the name,
    // currency and accuracy history, then records one ordinary save and one savedEverywhere write.
    s.resetData();
    const AppData &d = s.data();
    EXPECT_TRUE(d.txns.isEmpty());
    EXPECT_TRUE(d.budgets.isEmpty());
    EXPECT_TRUE(d.imports.isEmpty());
    EXPECT_EQ(d.parserAccuracy.size(), 1);
    EXPECT_EQ(d.settings.name, QStringLiteral("Ada"));
    EXPECT_EQ(d.settings.currency, QStringLiteral("EUR"));
    EXPECT_TRUE(d.settings.logoName.isEmpty());
    EXPECT_EQ(d.settings.logoNameFontSize, 17);
    EXPECT_EQ(d.settings.startBalance, 0);
    EXPECT_FALSE(QFile::exists(receipt));
    EXPECT_EQ(persistence->saved.size(), 1);
    EXPECT_EQ(persistence->savedEverywhere.size(), 1);
}

TEST_F(StoreTest, AccountDeletionLeavesNothingToWriteLater)
{
    DataStore &s = startStore();
    settle();
    s.setLoggedIn(true);
    QTemporaryDir elsewhere;
    const QString outside = writeFile(elsewhere.path() + QStringLiteral("/keep.pdf"));
    const QString inside = writeFile(*DataStore::receiptsFolder() + QStringLiteral("/b.pdf"));
    DataStoreTestAccess::mutate(s, [&](AppData &data) {
        data = ledgerWithMerchant(QStringLiteral("Acme"));
        for (const QString &path :
             {outside, inside, *DataStore::receiptsFolder() + QStringLiteral("/../../keep.pdf")}) {
            ImportRecord row;
            row.storedPath = path;
            data.imports.append(row);
        }
    });
    s.scheduleCommit();
    // A commit and an insight refresh are pending when the account is deleted.
    s.scheduleInsightRefresh();
    // Deleting the account logs out, wipes the keychain and persistence once each, and stops
    // monitoring once.
    s.deleteAccount();
    EXPECT_FALSE(s.loggedIn());
    EXPECT_EQ(auth->keychainWipes, 1);
    EXPECT_EQ(persistence->wipes, 1);
    EXPECT_EQ(persistence->monitoringStops, 1);
    EXPECT_FALSE(s.data().hasUserData());
    // The ledger left behind has no user data, but still carries nine budgets.
    EXPECT_EQ(s.data().budgets.size(), 9);
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(QFile::exists(outside)) << "only our own receipt copies are deleted";
    // An hour passes with nothing saved: the pending commit and refresh were dropped, and neither
    // the idle analysis nor the import watchdog is still running.
    manualClock.advance(1h);
    EXPECT_TRUE(persistence->saved.isEmpty());
    EXPECT_FALSE(s.idleAnalysisRunning());
    EXPECT_FALSE(s.importWatchdogRunning());
}
