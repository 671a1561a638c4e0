#pragma once

#include "kestova/import/ReceiptReader.h"
#include "kestova/language_model/FMFamily.h"
#include "kestova/metrics/MonthColumn.h"
#include "kestova/model/AppData.h"
#include "kestova/model/LedgerSnapshot.h"
#include "kestova/services/Clock.h"
#include "kestova/services/ParsedReceipt.h"
#include "kestova/store/AppSheet.h"
#include "kestova/store/FMJobStream.h"
#include "kestova/store/LedgerPart.h"
#include "kestova/store/ReceiptSource.h"
#include "kestova/store/RevenueTab.h"
#include "kestova/store/Section.h"
#include "kestova/store/TransactionIndex.h"
#include "kestova/store/TxFilter.h"
#include "kestova/store/VendorIndex.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kestova {

class AuthService;
class CorrectionLearning;
class LedgerFileAccess;
class OCRService;
class PersistenceService;
struct Metrics;

// The one owner of the ledger in memory. Lives on the GUI thread: every
// field is read and written there, screens read the published properties
// and call the operations, and slow work (reading, decrypting, writing) runs
// elsewhere and hands values back.
//
// The class is split over several source files by concern (construction and
// accessors, start-up load, saving, navigation, analysis, and the record
// operations), all sharing the state declared here.
//
// Writing the ledger: every change goes through the private mutateData(),
// which refuses edits while the start-up load is unresolved (they could never
// be saved), validates what the change wrote (LedgerValidation.h) before it
// is kept, and then notifies dataChanged() and the signal of each part that
// changed. Screens call the public record operations below; a flow that
// needs more (the import pipeline, say) gets a member function here, in a
// source file of kestova/store/, that calls mutateData(). Code outside the
// store cannot call it. Tests that must plant a ledger use the test-only
// seam `kestova::DataStoreTestAccess` (tests/common/DataStoreTestAccess.h):
//     DataStoreTestAccess::mutate(store, [](AppData &data) { ... });
//     DataStoreTestAccess::setData(store, ledger);
class DataStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(kestova::AppData data READ data NOTIFY dataChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn WRITE setLoggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(kestova::Section section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(kestova::RevenueTab revenueTab READ revenueTab WRITE setRevenueTab NOTIFY revenueTabChanged)
    Q_PROPERTY(kestova::TxFilter txFilter READ txFilter WRITE setTxFilter NOTIFY txFilterChanged)
    Q_PROPERTY(QString txSearch READ txSearch WRITE setTxSearch NOTIFY txSearchChanged)
    Q_PROPERTY(std::optional<kestova::AppSheet> sheet READ sheet WRITE setSheet NOTIFY sheetChanged)
    Q_PROPERTY(std::optional<QString> toast READ toast WRITE setToast NOTIFY toastChanged)
    Q_PROPERTY(int refineTotal READ refineTotal WRITE setRefineTotal NOTIFY refineTotalChanged)
    Q_PROPERTY(int refineDone READ refineDone WRITE setRefineDone NOTIFY refineDoneChanged)
    Q_PROPERTY(
        QSet<QString> refiningTxIds READ refiningTxIds WRITE setRefiningTxIds NOTIFY refiningTxIdsChanged)
    Q_PROPERTY(std::optional<QDateTime> lastSyncDate READ lastSyncDate WRITE setLastSyncDate NOTIFY
                   lastSyncDateChanged)
    Q_PROPERTY(std::optional<QDateTime> lastAnalysisDate READ lastAnalysisDate WRITE setLastAnalysisDate
                   NOTIFY lastAnalysisDateChanged)
    Q_PROPERTY(
        bool networkAvailable READ networkAvailable WRITE setNetworkAvailable NOTIFY networkAvailableChanged)
    Q_PROPERTY(bool pendingCloudRestore READ pendingCloudRestore WRITE setPendingCloudRestore NOTIFY
                   pendingCloudRestoreChanged)
    Q_PROPERTY(QString selectedMonth READ selectedMonth WRITE setSelectedMonth NOTIFY selectedMonthChanged)
    Q_PROPERTY(bool isAutoRetrying READ isAutoRetrying WRITE setIsAutoRetrying NOTIFY isAutoRetryingChanged)
    Q_PROPERTY(std::optional<QString> saveError READ saveError NOTIFY saveErrorChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)

public:
    // Debounce and display delays of the shared saving mechanisms.
    static constexpr Clock::Duration commitDelay{750};
    static constexpr Clock::Duration insightRefreshDelay{1500};
    static constexpr Clock::Duration toastLifetime{2600};

    // Preference keys (the application's settings, not the ledger).
    static inline const QString lastSectionKey = QStringLiteral("lastSection");
    static inline const QString syncEnabledKey = QStringLiteral("icloud_sync_enabled");

    // Builds the store with its three services and starts the start-up load;
    // returns before the ledger is loaded, with the empty ledger in place.
    // Delays and "now" come from `clock` (the shared clock when null).
    DataStore(std::shared_ptr<PersistenceService> persistence, std::shared_ptr<AuthService> auth,
              std::shared_ptr<OCRService> ocr, QObject *parent = nullptr, Clock *clock = nullptr);
    ~DataStore() override;

    // ---- published state; every set notifies, also when nothing changed ----
    const AppData &data() const { return m_data; }
    // Counts the changes of the transactions (each one is followed by
    // transactionsChanged).
    quint64 transactionsRevision() const { return m_txnRevision; }
    // A change of the transactions that wrote one of them in place: an edit,
    // an addition at `index` or a removal from it; later ones move along.
    // Lets a list that follows the transactions move one row rather than
    // walk the ledger again.
    struct TransactionChange {
        quint64 revision = 0; // the transactionsRevision it made
        qsizetype index = 0;
        std::optional<Transaction> before; // none for an addition
        std::optional<Transaction> after;  // none for a removal
    };
    // The last change of the transactions when it was such a write; none
    // when it was any other change.
    const std::optional<TransactionChange> &lastTransactionChange() const { return m_lastTxnChange; }
    // The one change of the transactions made since `revision`, when exactly
    // one came since and it was such a write; none otherwise (no change, more
    // than one, or one of any other kind), and the follower builds again.
    const TransactionChange *transactionChangeSince(quint64 revision) const
    {
        if (m_txnRevision != revision + 1 || !m_lastTxnChange || m_lastTxnChange->revision != m_txnRevision)
            return nullptr;
        return &*m_lastTxnChange;
    }
    bool loggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool value);
    Section section() const { return m_section; }
    // Only stores; navigate(to) also remembers the choice.
    void setSection(Section value);
    RevenueTab revenueTab() const { return m_revenueTab; }
    void setRevenueTab(RevenueTab value);
    TxFilter txFilter() const { return m_txFilter; }
    void setTxFilter(TxFilter value);
    const QString &txSearch() const { return m_txSearch; }
    void setTxSearch(const QString &value);
    const std::optional<AppSheet> &sheet() const { return m_sheet; }
    void setSheet(std::optional<AppSheet> value);
    const std::optional<QString> &toast() const { return m_toast; }
    void setToast(std::optional<QString> value);
    int refineTotal() const { return m_refineTotal; }
    void setRefineTotal(int value);
    int refineDone() const { return m_refineDone; }
    void setRefineDone(int value);
    const QSet<QString> &refiningTxIds() const { return m_refiningTxIds; }
    void setRefiningTxIds(QSet<QString> value);
    const std::optional<QDateTime> &lastSyncDate() const { return m_lastSyncDate; }
    void setLastSyncDate(std::optional<QDateTime> value);
    const std::optional<QDateTime> &lastAnalysisDate() const { return m_lastAnalysisDate; }
    void setLastAnalysisDate(std::optional<QDateTime> value);
    bool networkAvailable() const { return m_networkAvailable; }
    void setNetworkAvailable(bool value);
    bool pendingCloudRestore() const { return m_pendingCloudRestore; }
    void setPendingCloudRestore(bool value);
    const QString &selectedMonth() const { return m_selectedMonth; }
    // Also drops the cached metrics.
    void setSelectedMonth(const QString &value);
    bool isAutoRetrying() const { return m_isAutoRetrying; }
    void setIsAutoRetrying(bool value);
    // Why the last save did not reach the disk; none once a save succeeds.
    // Toasted once when it appears; the shell's bar shows it for as long as
    // it lasts. The ledger in memory is kept.
    const std::optional<QString> &saveError() const { return m_saveError; }
    // Changes the disk does not hold: the last write failed, or a debounced
    // save is still to run. Writes under way are not counted (finishSaves()
    // waits for them).
    bool unsavedChanges() const { return m_saveError.has_value() || m_pendingCommit.isActive(); }
    // A ledger file exists but could not be opened: said from the first
    // failed read on, while the retries go on and after they gave up. The
    // file is left as it is; edits are refused until a read opens it or a
    // backup is restored.
    bool loadFailed() const { return m_loadFailed; }
    // The retries after a failed read are still to come (loadFailedChanged
    // tells of a change).
    bool loadRetrying() const { return m_loadRetrying; }
    // The file the ledger is read from and saved to; empty without a file.
    QString ledgerLocation() const;
    // Reads the ledger once more now while it could not be opened (the
    // user's "Try Again"); true once it is open. A failed read says so.
    QCoro::Task<bool> tryLoadAgain();
    static inline const QString stillUnreadableToast =
        QStringLiteral("Your ledger still could not be opened. The file is kept as it is.");

    // ---- plain state ----
    // The start-up load reached a result that may be saved over. While false
    // nothing is saved, so an unreadable ledger is never replaced by an empty
    // one. Set directly only by the "Keep This Device Local" answer.
    bool loadResolved() const { return m_loadResolved; }
    void setLoadResolved(bool value)
    {
        if (value)
            resolveLoad();
    }
    PersistenceService &persistence() const { return *m_persistence; }
    AuthService &auth() const { return *m_auth; }
    OCRService &ocr() const { return *m_ocr; }
    Clock &clock() const { return m_clock; }
    QDateTime lastActivityDate() const { return m_lastActivityDate; }
    QDateTime lastImportProgressAt() const { return m_lastImportProgressAt; }
    // The import pipeline marks progress here; the watchdog reads it.
    void setLastImportProgressAt(const QDateTime &at) { m_lastImportProgressAt = at; }
    bool hasPendingCommit() const { return m_pendingCommit.isActive(); }
    bool hasPendingInsightRefresh() const { return m_pendingInsightRefresh.isActive(); }

    // The sync switch (preference "icloud_sync_enabled", false when absent):
    // the one answer to whether sync is on. The persistence picks its file by
    // it, the settings screen shows it, and the ledger's own `iCloudSync`
    // follows it (never the other way).
    static bool syncEnabled();
    // Where the ledger is kept, in words: "in the sync folder" or "on this
    // computer".
    QString ledgerPlace() const;

    // ---- start-up load ----
    // Takes a loaded ledger: repairs imports that were being read when the
    // application ended, resolves the load and follows the ledger's sync setting.
    void applyLoadedLedger(AppData loaded);
    // Reads again after 3, 5, 10, 20 and 30 s while a ledger file exists but
    // could not be read, then gives up (leaving the load unresolved).
    QCoro::Task<> resolveFailedLoad();
    // One more read while the load is unresolved (the application calls it
    // when it becomes active).
    void retryLoadIfUnresolved();
    // Reads the ledger on a worker thread; the caller resumes on the GUI thread.
    QCoro::Task<std::optional<AppData>> loadInBackground();
    // Installs the persistence's callbacks and starts watching the synced copy.
    void startCloudMonitoring();

    // ---- month selection and navigation ----
    void goToCurrentMonth();
    void showPreviousMonth();
    // Never past the current month.
    void showNextMonth();
    // Shows the section, remembers it for the next launch and counts as activity.
    void navigate(Section to);

    // ---- saving, debouncing and toasts ----
    // Whether the ledger takes edits now. When it does not (the start-up load
    // is unresolved), the reason is shown and editRefused() tells of it, so
    // a form can stay open with what was typed rather than close on a
    // change that is thrown away.
    bool acceptsEdits();
    static inline const QString stillOpeningRefusal =
        QStringLiteral("Not saved \u2014 your ledger is still opening. Try again in a moment.");
    static inline const QString unreadableRefusal =
        QStringLiteral("Not saved \u2014 your ledger could not be opened. The file is kept as it is; try "
                       "again, or restore a backup in Settings.");
    // Hands the whole ledger to the persistence when the load is resolved.
    void saveNow();
    // saveNow(), finished: resumes once that write has reached the disk (or
    // failed, which the save report tells the user). Whether the ledger is
    // on disk as it was (false also while the load is unresolved).
    QCoro::Task<bool> saveNowAndWait();
    // Saves the ledger as it is `delay` after the last call.
    void scheduleCommit(Clock::Duration delay = commitDelay);
    // Runs the idle analysis `delay` after the last call.
    void scheduleInsightRefresh(Clock::Duration delay = insightRefreshDelay);
    // Saves at once when a commit is pending (and cancels it); else nothing.
    void flushPendingCommit();
    // flushPendingCommit(), then waits for every write handed over so far and
    // takes in their reports, so that saveError() and unsavedChanges() tell
    // what is on disk. Blocks the GUI thread while the writes run (leaving).
    void finishSaves();
    // The save bar's Retry: writes the ledger again now and says how it went
    // (a toast). True once it is on disk.
    QCoro::Task<bool> retrySave();
    static inline const QString savedAgainToast = QStringLiteral("Saved \u2014 your changes are on disk.");
    // What a record operation did, told as done while saves reach the disk;
    // while they fail, told as not saved yet (the change is in memory only).
    void confirmEdit(const QString &done);
    static inline const QString notSavedYetSuffix =
        QStringLiteral(" \u2014 not saved yet: saving is failing, the change is kept in memory");
    // Figures of the selected month, computed once per change of the ledger,
    // of the month or of the local day (renewal countdowns move at midnight).
    const Metrics &metrics();
    // The four insight cards of those figures, made with them and kept with
    // them, so the cards keep their ids until the figures are recomputed.
    const QList<Insight> &insights();
    // What a toast reports: a done thing, or one that failed or was refused
    // (drawn with a warning mark, never the check mark of success).
    enum class ToastKind { confirmation, failure };
    // Shows `message` for 2.6 s; a newer toast replaces it and gets its own time.
    void showToast(const QString &message, ToastKind kind = ToastKind::confirmation);
    ToastKind toastKind() const { return m_toastKind; }

    // A refine run is under way.
    bool isRefining() const { return m_refineTotal > 0 && m_refineDone < m_refineTotal; }
    // A refine run, a retry sweep or a receipt reading is under way.
    bool isImporting() const;

    // ---- analysis ----
    // Tidies transaction states and records an analysis run; the body of the
    // debounced insight refresh.
    void runIdleAnalysis();
    // Stamps the analysis time (the idle loop runs at most once a day by it),
    // keeps a run with its changes in the history, and saves; true when it
    // saved.
    bool recordAnalysisRun(const QList<ReceiptChange> &changes);
    // Reads the receipts whose transactions are under review again, one at a
    // time, and applies each reading as it arrives; saves once at the end.
    // The changes made, in queue order. Refused (no changes) while another
    // refine runs.
    QCoro::Task<QList<ReceiptChange>> refineAll();
    // One receipt of a refine run, what its reading gave, and the reading
    // under way (the run's own).
    struct RefineWorkItem {
        QString impId;
        QString txnId;
        QString path;
        QString storedText;
        std::optional<QList<OCRToken>> storedTokens;
        qsizetype rowAt = -1; // where the queue row stood when the run began
    };
    struct RefineRawResult {
        std::optional<ParsedReceipt> parsed;
        QString rawText;
        std::optional<QList<OCRToken>> tokens;
    };
    struct RefineReading;
    // A refine run is going, and how far it got (receipts applied of all).
    bool refineRunning() const { return m_refineRunning; }
    int refineRunDone() const { return m_refineRunDone; }
    int refineRunTotal() const { return m_refineRunTotal; }
    // Stops the running refine: the reading under way is dropped, nothing new
    // starts, and what was applied is saved and returned. Else nothing.
    void cancelRefine();
    // A key or pointer press: counts as user activity, like navigating.
    void noteUserActivity();
    // The learned parser's steps after a refine reading is applied (teaching
    // it the reading and filling from its own reading); the pipeline's own
    // unless replaced (benchmarks measure without them).
    using RefineLearnedSteps =
        std::function<void(const QString &txId, const QString &rid, const ParsedReceipt &reading)>;
    void setRefineLearnedSteps(RefineLearnedSteps steps) { m_refineLearnedSteps = std::move(steps); }
    // The automatic retry sweep over unreadable receipts.
    QCoro::Task<> retryFailedScans();

    // ---- background loops ----
    // (Re)starts the idle-analysis loop: every 30 s, an analysis once a day
    // after 120 s without user activity.
    void startIdleAnalysisLoop();
    // (Re)starts the import watchdog: every 20 s, stalled readings fail and
    // the retry sweep runs.
    void startImportWatchdog();
    bool idleAnalysisRunning() const { return m_idleAnalysisTask.isActive(); }
    bool importWatchdogRunning() const { return m_importWatchdogTask.isActive(); }
    // One idle check.
    QCoro::Task<> runIdleAnalysisIfDue();
    // One stall check: readings without progress for over 60 s fail.
    void markStalledImports();

    // ---- sync, backup and the session ----
    // "Restore & Turn On Sync": turns sync on and asks for the synced copy,
    // which resolves the load when it arrives.
    void restoreFromCloud();
    // Asks for the synced copy when sync is on.
    void pullFromCloudIfEnabled();
    // The sync switch of the settings screen. Turning it on with a synced
    // copy this computer cannot open is refused (with a toast) and changes
    // nothing.
    void setCloudSync(bool enabled);
    static inline const QString syncEnabledToast =
        QStringLiteral("Folder sync enabled \u2014 ledger is encrypted before upload");
    static inline const QString foreignCloudCopyToast =
        QStringLiteral("This sync folder holds a ledger this computer cannot open.");
    // The folder chosen for sync (preference "sync_folder_path"), or empty.
    static QString syncFolder();

    // ---- the sync folder away ----
    // With sync on, this computer's copy is in use in place of the sync
    // folder's: the folder was not there (a drive not connected, a folder
    // renamed or removed) at the start or at a save. It lasts, across
    // restarts too, until the folder is back and the two copies are settled:
    // the one holding what the other lacks is kept, and where both changed
    // since they last agreed, this computer's (with the edits made on it
    // meanwhile) is kept and the sync folder's is set aside (syncConflict()).
    bool syncFolderAway() const { return m_syncFolderAway; }
    // Why the copies could not be settled though the folder is back (its
    // copy does not open, or could not be written); none otherwise.
    const std::optional<QString> &syncReturnProblem() const { return m_syncReturnProblem; }
    // The copy in use meanwhile, and when it was last written (none: never).
    QString localCopyPath() const;
    std::optional<QDateTime> localCopySavedAt() const;
    struct SyncConflict {
        // Where the sync folder's copy was set aside, unchanged.
        QString keptAside;
        // Where it was, now holding this computer's copy.
        QString syncedLedger;
        std::optional<QDateTime> asideWritten;
    };
    // Both copies had changed when the folder came back; said until dismissed.
    const std::optional<SyncConflict> &syncConflict() const { return m_syncConflict; }
    void dismissSyncConflict();
    // Looks for the sync folder now and, when it is back, settles the copies
    // (also after a copy that could not be settled).
    void lookForSyncFolder();
    // While it is away, the folder is looked for this often.
    static constexpr Clock::Duration syncFolderLookInterval{5000};
    static inline const QString syncBackToast =
        QStringLiteral("The sync folder is back — its copy of your ledger is shown");
    static inline const QString syncBackAlikeToast =
        QStringLiteral("The sync folder is back — both copies of your ledger were alike");
    static inline const QString syncBackWithEditsToast =
        QStringLiteral("The sync folder is back — the edits made on this computer meanwhile are saved in it");
    // Chooses the sync folder: an existing folder this user can write, and
    // only while sync is off. None when stored, else why not (not shown).
    std::optional<QString> setSyncFolder(const QString &path);
    // Writes a pending save, stops the loops, forgets the section and shows
    // the sign-in screens; the ledger stays.
    void signOut();
    // The backup file's bytes, or none.
    std::optional<QByteArray> exportBackup(const QString &password);
    // Restores a backup (ledger and account record); false with a toast for a
    // wrong password or damaged bytes. The ledger file on disk is kept as
    // "ledger.enc.bak" first; when that copy cannot be made nothing is
    // replaced (false, with a toast).
    bool importBackup(const QByteArray &bytes, const QString &password);
    // The same two, with the sealing, opening and file copies on a worker
    // thread; the ledger is read and replaced on the GUI thread.
    QCoro::Task<std::optional<QByteArray>> exportBackupInBackground(QString password);
    QCoro::Task<bool> importBackupInBackground(QByteArray bytes, QString password);
    static inline const QString importFailedToast =
        QStringLiteral("Import failed \u2014 wrong password or corrupt file.");
    static inline const QString ledgerNotKeptToast =
        QStringLiteral("Your existing ledger could not be copied aside, so it was not replaced. Check the "
                       "free space on your disk and try again.");
    // Share of fields the readers got right over the last 30 reviewed
    // receipts, or none.
    std::optional<double> recentParserAccuracy() const;
    // Empties the records and the branding; keeps the profile and histories.
    // The emptied ledger is written first; only once it is on disk does it
    // replace the one in memory and are the receipt copies deleted. A write
    // that fails changes nothing and is reported (false).
    QCoro::Task<bool> resetData();
    // A new account's workspace: an empty ledger holding `settings`, saved
    // at once. False (with a toast) when it cannot be kept.
    bool startNewWorkspace(const AppSettings &settings);
    // Removes the sync copy, the ledger file and its ".bak" copies, the
    // receipt copies, then the ledger key and the account, and signs out.
    // Nothing is removed while the keyring cannot be reached; the first step
    // that fails stops the rest, and the user stays signed in. None when all
    // is gone, else why not (also shown as a toast).
    std::optional<QString> deleteAccount();

    // The settings writer: `edit` changes the ledger's settings, which are
    // saved at once when the load is resolved. A burst of edits (typing)
    // keeps at most one write waiting. False when the change was refused.
    bool writeSettings(const std::function<void(AppSettings &)> &edit);

    // The folder of receipt copies ("Kestova/Receipts" in the application's
    // data folder), created when missing; none when it cannot be.
    static std::optional<QString> receiptsFolder();
    // The path names an existing file inside the receipts folder.
    static bool isInsideReceiptsFolder(const QString &path);
    // Why a receipt path from the ledger is not opened, in words for its
    // queue row: it resolves (links followed) to another place, or the
    // receipts folder cannot be found to tell. None when it may be read: it
    // lies inside the folder, or names a copy there that is gone (which the
    // reading reports).
    static std::optional<QString> storedPathRefusal(const QString &path);
    static inline const QString outsideReceiptsReason =
        QStringLiteral("its file is outside Kestova's receipts folder and was not read");

    // ---- receipt intake ----
    using ReceiptSource = kestova::ReceiptSource;
    // Dropped or chosen files, in order, go to the import pipeline.
    void importFiles(const QList<QUrl> &urls);
    // A capture goes to the pipeline as "camera_NNNN.jpg".
    void importCameraImage(const QImage &image);
    // "camera_" and a random number from 1000 to 9999, then ".jpg".
    static QString newCameraCaptureName();
    // Reads a queued receipt again from its stored copy or kept source.
    void rescanReceipt(const QString &importId);
    // "Keep" on a possible duplicate: its records enter the ledger.
    void keepDuplicate(const QString &importId);
    // Removes an import with its stored copy and what it produced.
    void removeImport(const QString &importId);
    // Sources kept for re-reading, by import row id (memory only).
    QHash<QString, PendingSource> &pendingSources() { return m_pendingSources; }
    // Why the last reading of a failed queue row failed ("no text found"),
    // by row id, as the rows keep it; shown on the row's own line.
    QHash<QString, QString> importFailures() const;

    // ---- budgets, invoices and analysis history ----
    // Swaps the two budgets' places.
    void moveBudget(const QString &dragged, const QString &onto);
    // The default budgets, only when there are none.
    void seedDefaultBudgets();
    void saveInvoice(const Invoice &invoice, bool isNew);
    void deleteInvoice(const QString &id);
    // The currency an invoice's amounts are in: for one made from a receipt,
    // the currency the receipt printed (its transaction's); none (dollars)
    // for the invoices the user writes.
    std::optional<QString> invoiceCurrency(const Invoice &invoice) const;
    void clearAnalysisHistory();
    // Books a client invoice as paid: revenue transaction and "Paid" status.
    void markInvoicePaid(const Invoice &invoice);

    // ---- transactions and correction learning ----
    void saveTransaction(const Transaction &txn, bool isNew);
    // Also removes its import row and stored receipt copy.
    void deleteTransaction(const QString &id);
    // "Looks right" on one low-confidence field.
    void confirmField(const QString &field, const QString &txnId);
    // The editor saved a read transaction with changed fields (called before
    // saveTransaction, while the ledger still holds the old values).
    void recordTransactionCorrections(const QString &txnId, const ParsedFieldSnapshot &parsed,
                                      const ParsedFieldSnapshot &edited);
    // The editor saved a read transaction unchanged.
    void recordTransactionConfirmation(const QString &txnId);

    // ---- subscriptions, budgets, products and contacts ----
    void saveSubscription(const Subscription &sub, bool isNew);
    void cancelSubscription(const QString &id);
    void saveBudget(const QString &category, double limit);
    void removeBudget(const QString &category);
    // The budget and the category's expenses (income stays).
    void removeBudgetAndExpenses(const QString &category);
    void saveProduct(const Product &product, bool isNew);
    void deleteProduct(const QString &id);
    void saveContact(const Vendor &vendor, bool isNew);
    void deleteContact(const QString &id);
    // The user corrected a vendor card read from a receipt.
    void learnFromVendorEdit(const QString &vendorId, const QString &sourceTxId,
                             const VendorFieldSnapshot &original, const VendorFieldSnapshot &edited);

    // ---- foreign-currency review ----
    // `base` at `rate`, rounded to cents, or why that rate is refused (a
    // phrase the rate field's hint shows).
    struct Conversion {
        std::optional<double> amount;
        QString refusal;
    };
    static Conversion convertAmount(double base, double rate);
    void convertForeignReceipt(const QString &txnId, double rate);
    void keepOriginalCurrency(const QString &txnId);

    // ---- the import pipeline ----
    // Longest wait for one receipt's reading; the reading is cancelled then.
    static constexpr Clock::Duration readingTimeout{300'000};
    // One receipt of an import run: its queue row and the id its transaction gets.
    struct ImportItem {
        QString rid;
        QString txId;
        ReceiptSource source;
    };
    // Queues one row per source (last on top), saves, shows the receipts and
    // starts one import run. An empty list does nothing.
    void startImport(const QList<ReceiptSource> &sources);
    // The row of one source, at the front of the queue.
    ImportItem makeImportItem(const ReceiptSource &source);
    // Copies every source into the receipts folder and saves, then reads the
    // receipts one by one (top of the queue first) and applies each reading.
    QCoro::Task<> runImport(QList<ImportItem> items, QString region);
    // Sets or clears the stored copy's path of the queue row `rid`.
    void setStoredPath(const QString &rid, const std::optional<QString> &path);
    // One reading raced against readingTimeout on the store's clock; the
    // queue row `rid` follows its pages. When the timer wins, the result is
    // the timer's, given only once the reading has ended.
    QCoro::Task<ReceiptReader::OCRStageResult> readReceiptWithTimeout(QString storedPath, QImage capture,
                                                                      QString region, QString rid);
    // Reads a queued receipt again into a new transaction. The attempt is
    // counted on the row and on disk before the receipt is read. Does
    // nothing for a missing row, one a run or re-scan holds, or one with
    // nothing to read.
    QCoro::Task<> rerunImport(QString rid);
    // Rows a live import run or re-scan holds; the watchdog leaves them alone.
    bool ownsImport(const QString &rid) const { return m_ownedImports.contains(rid); }
    // The rule stage's records for one reading: a transaction in "Processing"
    // (and an invoice when itemised), or the row marked failed with `failure`
    // as its reason when nothing was parsed. The invoice id, if one was made.
    std::optional<QString> applyParsedReceipt(const std::optional<ParsedReceipt> &parsed, const QString &rid,
                                              const QString &txId, const QString &rawText,
                                              const std::optional<QList<OCRToken>> &tokens,
                                              const QString &failure = {});
    // Moves the transaction to "Review" and shows it on its row as "Parsed".
    void finalizeImport(const QString &txId, const QString &rid);
    // The first other transaction of the same merchant with the same receipt
    // number, or the same date and amount.
    std::optional<QString> findPossibleDuplicate(const Transaction &txn) const;
    // Takes a transaction linked to a duplicate (with the row's invoice) out
    // of the ledger into the duplicates review.
    void parkPossibleDuplicate(const QString &txId, const QString &rid);
    // The category the user taught for a merchant, if any.
    std::optional<QString> learnedCategory(const QString &merchant) const;
    // Files a receipt's merchant under the first vendor card it belongs to
    // (after the user's stored corrections), filling the card's empty contact
    // fields, or appends a new card. Nothing for an empty merchant or
    // "Unknown Merchant". Does not save.
    void findOrCreateVendor(const QString &merchant, const std::optional<QString> &address,
                            const std::optional<QString> &phone, const std::optional<QString> &email,
                            const std::optional<QString> &website, const QString &sourceTxId);
    // A merchant name a brand printed on the receipt stands for (the vendor
    // matching fills it in).
    static std::optional<QString> canonicalMerchant(const QString &rawText);

    // ---- the import's second readers: language model and learned parser ----
    using FMJob = kestova::FMJob;
    // Tells the language model the workspace's tax region before it reads.
    void updateRegionalContext();
    // Families whose lead field the learned parser does not own yet.
    FMFamilies fmFamiliesToRequest() const;
    // Takes a run's jobs one by one: the model's answer, money teaching, the
    // learned parser's fill and the duplicate parking. The jobs the model
    // left unanswered, in order.
    QCoro::Task<QList<FMJob>> consumeLanguageModelJobs(std::shared_ptr<FMJobStream> jobs);
    // The end of a run: up to three more attempts for the jobs the model left
    // unanswered, the third a full parse.
    QCoro::Task<> languageModelPasses(QList<FMJob> jobs);
    // Asks the model about a transaction's stored text and applies the
    // answer. False only when the model was asked and gave no answer.
    QCoro::Task<bool> runLanguageModelJob(QString txId, QString rid, bool fullParse);
    // What the learned parser's pass over one receipt found: the keys it
    // owns now, its value strings and the keys recalled from the user.
    struct LearnedParserPass {
        QSet<QString> graduated;
        QMap<QString, QString> nelkaValues;
        QSet<QString> recalled;
    };
    // Applies an answer to the fields of `families` that no pin, graduation
    // or recalled value guards. `answered` are the families the answer
    // covers (all four for a full parse). The guards it used.
    LearnedParserPass applyLanguageModelAnswer(const QString &txId, const QString &rid,
                                               const ParsedReceipt &answer, const FMFamilies &families,
                                               const FMFamilies &answered);
    // Reads the text with the learned parser, feeds its agreement with the
    // answer (fields of `answered` only) to graduation, and teaches it the
    // model's values where they disagree. Recalled money fits as the
    // receipt's `currencyCode` prints amounts.
    LearnedParserPass runLearnedParserPass(const ParsedReceipt &answer, const QString &paymentText,
                                           const QString &ocrText, const FMFamilies &answered,
                                           const std::optional<QString> &currencyCode = std::nullopt);
    // Teaches the answer's identity fields as confirmed, except those pinned
    // or guarded by `guards`.
    void teachIdentityFields(const QString &txId, const ParsedReceipt &answer,
                             const LearnedParserPass &guards);
    // Keeps a graduation change in the learned parser's trace.
    void recordGraduationTrace(const QString &key, bool graduated);
    // Teaches a total, subtotal and tax that add up.
    void teachConsistentMoney(const QString &txId);
    // Fills missing fields from the learned parser's reading; values recalled
    // from the user's corrections override and are pinned.
    void applyNelkaValues(const QString &txId, const QString &rid);

    // ---- import pipeline operations the record operations call ----
    // Appends an accuracy sample (newest 500 kept); nothing when none presented.
    void recordParserAccuracy(int presented, int corrected);
    // Teaches the learned parser the fields the user set anew on the receipt
    // read as `ocrText` and reports kept and corrected fields to graduation.
    void learnFieldCorrections(const ParsedFieldSnapshot &parsed, const ParsedFieldSnapshot &edited,
                               const QString &ocrText);
    // Follows a change of merchant name to the vendor cards: the old name's
    // card takes the new name, or folds into the card of the new name (which
    // keeps its values and gains the folded notes and differing contacts as
    // note lines). While other transactions still carry the old card's name
    // the card stays and the new name is filed like a receipt's. Call it
    // after the changed transactions carry the new name. Does not save.
    void relinkVendor(const QString &fromMerchant, const QString &toMerchant);
    // The learned parser's name of an editor field, when graduation tracks it.
    std::optional<QString> nelkaFieldName(const QString &editorField) const;
    // Folds cards that share an address and a phone number or e-mail into
    // the first of them; their transactions follow (ignoring case). The
    // number of cards removed; saves when any was.
    int mergeSameAddressVendors();
    // Checks in the background whether the receipt the correction's vendor
    // came from bears the corrected contact fields out, then stamps it.
    void validateVendorCorrection(const VendorCorrection &correction);
    // Reads a receipt text with the language model: none when the model is
    // down or fails. The shared parser unless replaced (tests use a stub).
    using ReceiptModelReader = std::function<QCoro::Task<std::optional<ParsedReceipt>>(QString)>;
    void setReceiptModelReader(ReceiptModelReader reader);
    // The verdict of a validation: stamps the stored correction of the same
    // id (gone meanwhile: nothing) and saves.
    void finishVendorCorrectionValidation(const VendorCorrection &correction, bool agrees);

    // ---- vendor merging and categories ----
    // The user's merge: the ticked cards (visited in list order) fold into
    // the kept card, which takes `finalName` (trimmed; its own name when
    // blank); transactions and queue rows of the merged names move to it
    // with the merchant pinned. With nothing ticked, a rename. Saves, toasts
    // and returns the number of cards merged.
    int mergeVendors(const QString &keptId, const QSet<QString> &tickedIds, const QString &finalName);
    // Transactions whose merchant equals the name, ignoring case.
    int transactionCount(const QString &merchant) const;
    // Moves the unpinned transactions and the queue rows of one merchant name
    // to another, relinks the vendor cards and teaches the learned parser the
    // new name; the changes made. Does not save.
    QList<ReceiptChange> repointMerchant(const QString &from, const QString &to);
    // Folds cards sharing an address or phone digits whose names nearly
    // match into the one with more transactions (at most 50 per call);
    // the moved transactions' changes. Does not save.
    QList<ReceiptChange> mergeNearDuplicateVendors();
    // Remembers the category of a merchant and re-files its transactions
    // whose category is not pinned.
    void learnMerchantCategory(const QString &merchant, const QString &category);

    // The learned parser and graduation as the correction hooks reach them.
    void setCorrectionLearning(std::shared_ptr<CorrectionLearning> learning);
    CorrectionLearning &correctionLearning() const { return *m_learning; }

    // ---- effects of the persistence's callbacks ----
    void handleCloudFileChanged();
    void handleReadyForFirstUpload();
    void handleNetworkChanged(bool available);

signals:
    void dataChanged();
    void loggedInChanged();
    void sectionChanged();
    void revenueTabChanged();
    void txFilterChanged();
    void txSearchChanged();
    void sheetChanged();
    void toastChanged();
    void refineTotalChanged();
    void refineDoneChanged();
    void refiningTxIdsChanged();
    // A refine run started, moved on or ended.
    void refineRunChanged();
    void lastSyncDateChanged();
    void lastAnalysisDateChanged();
    void networkAvailableChanged();
    void syncFolderChanged();
    void pendingCloudRestoreChanged();
    void selectedMonthChanged();
    void isAutoRetryingChanged();
    void saveErrorChanged();
    void loadFailedChanged();
    // An edit was refused because the ledger is not open; `message` says why.
    void editRefused(const QString &message);
    // The sync switch was turned on or off.
    void syncEnabledChanged();
    // The sync folder went away or came back, the copy in use was saved, or
    // the copies were settled (syncFolderAway(), syncReturnProblem(),
    // syncConflict(), localCopySavedAt()).
    void syncFolderNoticeChanged();
    // The cached figures and cards were dropped (ledger, month or day changed).
    void metricsChanged();

    // One signal per part of the ledger, sent after each change that touched
    // it (dataChanged() follows every change, whatever it touched).
    void transactionsChanged();
    void vendorsChanged();
    void subscriptionsChanged();
    void budgetsChanged();
    void productsChanged();
    void invoicesChanged();
    // The import queue and the possible duplicates parked in it.
    void queueChanged();
    void settingsChanged();
    // The analysis history and the last analysis time.
    void analysisChanged();
    // Vendor corrections, parser accuracy samples and learned categories.
    void learningChanged();

private:
    friend class DataStoreTestAccess;

    // The queue row `rid` of `data`, if it has one.
    static ImportRecord *importRow(AppData &data, const QString &rid);

    // The tail of both restores: an opened backup (or none) replaces the
    // ledger once the file on disk was kept aside.
    bool restoreOpenedBackup(std::optional<AppData> ledger, std::optional<QByteArray> credentials,
                             bool ledgerKept);

    // The one way the ledger changes: `fn` edits a copy, which is kept only
    // when edits are accepted and it validates; the cached metrics are
    // dropped and observers notified once. False, with the reason shown to
    // the user, when the change was refused; nothing changed then.
    template <class Fn> bool mutateData(Fn &&fn)
    {
        if (!acceptsEdits())
            return false;
        AppData next = m_data;
        fn(next);
        return commitLedger(std::move(next));
    }
    // One transaction a change writes in place: put first, put over the one
    // at `index`, or taken out from `index` (`record` is unused then).
    struct TxnWrite {
        enum class Kind { prepend, replace, take };
        Kind kind;
        qsizetype index = 0;
        Transaction record;
    };
    // One queue row a change puts over the one at `index`, in place.
    struct RowWrite {
        qsizetype index = 0;
        ImportRecord record;
    };
    // The records a change writes where they stand: one transaction put
    // first, any number put over distinct places, or any number taken out
    // from distinct places (not both in one change); queue rows put over
    // distinct places; cards put over some places and taken out from
    // others (places of the list as it stands, all distinct), with
    // `cardIdCount` counting the cards that hold an id once they are
    // written (the caller's card index, which follows its writes).
    // Transactions may instead take another merchant where they stand
    // (`merchantMoves`, distinct places, ascending), pinned there with
    // `pinMerchant` and no longer asking for attention with
    // `clearAttention`: a move writes the merchant, not a whole copy of the
    // transaction. Not with `txns` in one change.
    struct InPlaceWrites {
        QList<TxnWrite> txns;
        QList<std::pair<qsizetype, QString>> merchantMoves;
        bool pinMerchant = false;
        bool clearAttention = false;
        QList<RowWrite> rows;
        QList<std::pair<qsizetype, Vendor>> cardsReplaced;
        QList<qsizetype> cardsTaken; // ascending
        std::function<int(const QString &id)> cardIdCount;
    };
    // mutateData for a change that writes records in place beside edits of
    // the other lists: the transaction list and the queue rows are edited
    // where they stand rather than copied, and of them only the written
    // records are validated (with the rest of the change as mutateData
    // validates it); the same for the cards. A refusal leaves them as they
    // were. `fn` must leave a list with in-place writes alone.
    template <class Fn> bool writeInPlace(InPlaceWrites writes, Fn &&fn)
    {
        if (!acceptsEdits())
            return false;
        AppData next = m_data;
        fn(next);
        return commitInPlace(std::move(writes), std::move(next));
    }
    // writeInPlace of one transaction.
    template <class Fn> bool writeTransaction(TxnWrite write, Fn &&fn)
    {
        InPlaceWrites writes;
        writes.txns.append(std::move(write));
        return writeInPlace(std::move(writes), std::forward<Fn>(fn));
    }
    bool commitLedger(AppData next);
    bool commitInPlace(InPlaceWrites writes, AppData next);
    // The invoices made from the receipts of transactions the writes change
    // follow their total and date in `next`.
    void followReceiptInvoices(const InPlaceWrites &writes, AppData &next) const;
    // The transactions at the map's places, each with its new merchant (and
    // with `clearAttention`, no longer asking for attention), as in-place
    // writes in ledger order.
    InPlaceWrites movedMerchantWrites(const QMap<qsizetype, QString> &moves, bool clearAttention) const;
    // The transaction index, built when a change dropped it; the second
    // with its lists by name key.
    const TransactionIndex &txnIndex() const;
    const TransactionIndex &txnKeyIndex() const;
    // The place of the first transaction holding the id, found by the index.
    std::optional<qsizetype> txnPosition(const QString &id) const;
    // The vendor index, built when a change dropped it, moved out so that a
    // vendor operation can follow its own writes and put it back.
    VendorIndex takeVendorIndex();
    QCoro::Task<> runVendorCorrectionValidation(QString storedPath, VendorCorrection correction);
    // Replaces the whole ledger with one read from disk, a backup or the
    // synced copy (already checked by its decoder): no refusal.
    void setData(AppData data);
    // A ledger read from disk with the lookups the store keeps beside it
    // (those not made are built on first use).
    struct PreparedLedger {
        AppData data;
        TransactionIndex txnIndex;
        VendorIndex vendorIndex;
        MonthColumn months;
    };
    // Makes the lookups and room for new transactions at the front of the
    // list: run on the worker that read the ledger, so that the first edit
    // after the load does not build them on the GUI thread.
    static PreparedLedger prepareLedger(AppData data);
    // Reads and prepares the ledger on a worker thread.
    static QFuture<std::optional<PreparedLedger>>
    readPreparedOnWorker(std::shared_ptr<PersistenceService> persistence);
    void applyPreparedLedger(PreparedLedger ledger);
    // Finds the marks of the learned parser's unmarked remembered answers
    // among the ledger's receipts on a worker, and applies them here unless a
    // newer load or a sign-out came first.
    QCoro::Task<> markRememberedAnswers();
    void setLoadFailed(bool value);
    void setLoadRetrying(bool value);
    // Stores the sync switch and tells of the change.
    void setSyncEnabled(bool on);
    // Turning sync on without a synced copy: the ledger goes to the folder at
    // once; when it cannot, sync goes off again and the user hears why.
    QCoro::Task<> writeFirstSyncedCopy();
    // A restored backup goes to the file the ledger is read from, and the
    // user hears where that is.
    QCoro::Task<> writeRestoredLedger();
    // The load reached a result that may be saved over; never undone.
    void resolveLoad();
    // Whether the sync folder is there: when it has gone, nothing more is
    // written to it and this computer's copy comes into use; while it is
    // away it is looked for again; once it is back the copies are settled.
    void noteSyncFolder();
    QCoro::Task<> settleSyncedCopies();
    struct SyncReturnReading;
    static QFuture<SyncReturnReading> readCopiesOnWorker(std::shared_ptr<LedgerFileAccess> access,
                                                         QString base);
    void setSyncFolderAway(bool away);
    // The copies could not be settled; said until the user tries again.
    void stallSyncReturn(const QString &why);
    // The copy in use is the sync folder's again.
    void syncFolderSettled();
    enum class LoadOutcome { applied, nothingRead, superseded };
    // One read of the ledger file, applied unless the load was resolved or
    // the ledger written while it ran (that change wins).
    QCoro::Task<LoadOutcome> readAndApply();
    void saveFinished(const std::optional<QString> &failure);

    QCoro::Task<> startupLoad();
    QCoro::Task<> retryLoadTask();
    QCoro::Task<bool> cloudCopyCheck();
    void finishStartup();
    void startBackgroundLoops();
    static void removeStoredReceipt(const std::optional<QString> &path);
    void reportFeedback(const QString &editorField, bool confirmed);
    // Shows a transaction as being read again (or no longer).
    void markRefining(const QString &txId, bool working);
    // `whenIdle`: started by the idle loop, so each reading waits to be
    // applied while the user is busy.
    QCoro::Task<QList<ReceiptChange>> runRefine(bool whenIdle);
    QList<RefineWorkItem> refineCandidates() const;
    void applyRefineResult(const RefineWorkItem &item, const RefineRawResult &result,
                           QList<ReceiptChange> &changes);
    // Background work that changes receipts holds off: an import is going,
    // a sheet is open, or input came within the last 2 s.
    bool userBusy() const;
    // The accuracy sample and the teaching of one receipt's corrections;
    // nothing when every correction was learned before, unless they come
    // from a `newReading` of the receipt (a refine contradicting a pin): that
    // is sampled and reported to graduation, teaching only what is new.
    void learnFromCorrections(const QString &txnId, const ParsedFieldSnapshot &parsed,
                              const ParsedFieldSnapshot &edited, bool newReading = false);
    // learnFieldCorrections, leaving out the snapshot keys already learned
    // (still reporting their verdict to graduation with `feedbackOnLearned`).
    void teachFieldCorrections(const ParsedFieldSnapshot &parsed, const ParsedFieldSnapshot &edited,
                               const QString &ocrText, const QSet<QString> &alreadyLearned,
                               bool feedbackOnLearned);
    void setRefineRun(bool running, int done, int total);
    using LoopBody = QCoro::Task<> (DataStore::*)(std::shared_ptr<bool> cancelled);
    void restartBackgroundTask(Clock::Handle &task, LoopBody loop);
    QCoro::Task<> idleAnalysisLoop(std::shared_ptr<bool> cancelled);
    QCoro::Task<> importWatchdogLoop(std::shared_ptr<bool> cancelled);
    QString currentMonth() const;
    void dataWritten(LedgerParts parts);
    void dropMetrics();

    AppData m_data;
    // The saves' snapshots that follow m_data.txns: an in-place write of the
    // list tells them what it changes (commitInPlace), so a save under way
    // never makes an edit copy the list.
    LedgerSnapshots m_snapshots;
    bool m_loggedIn = false;
    Section m_section = Section::overview;
    RevenueTab m_revenueTab = RevenueTab::products;
    TxFilter m_txFilter = TxFilter::all;
    QString m_txSearch;
    std::optional<AppSheet> m_sheet;
    std::optional<QString> m_toast;
    ToastKind m_toastKind = ToastKind::confirmation;
    int m_refineTotal = 0;
    int m_refineDone = 0;
    QSet<QString> m_refiningTxIds;
    std::optional<QDateTime> m_lastSyncDate;
    std::optional<QDateTime> m_lastAnalysisDate;
    bool m_networkAvailable = true;
    bool m_pendingCloudRestore = false;
    bool m_loadResolved = false;
    bool m_loadFailed = false;
    bool m_loadRetrying = false;
    // Counts writes of m_data; a load result is applied only when no write
    // came after the load started.
    quint64 m_ledgerRevision = 0;
    quint64 m_txnRevision = 0;
    std::optional<TransactionChange> m_lastTxnChange;
    // The one transaction commitInPlace wrote, until dataWritten publishes it.
    std::optional<TransactionChange> m_writtenTxnChange;
    bool m_loadInFlight = false;
    // Counts the searches for remembered answers' marks; a load or a
    // sign-out starts a new round and drops what an older one finds.
    quint64 m_answerMarkingRound = 0;
    std::optional<QString> m_saveError;
    std::shared_ptr<PersistenceService> m_persistence;
    std::shared_ptr<AuthService> m_auth;
    std::shared_ptr<OCRService> m_ocr;
    Clock &m_clock;
    // The file side of the persistence, when it has one.
    std::shared_ptr<LedgerFileAccess> m_fileAccess;
    Clock::Handle m_toastTask;
    QString m_selectedMonth;
    std::unique_ptr<Metrics> m_cachedMetrics;
    std::optional<QList<Insight>> m_cachedInsights;
    Clock::Handle m_metricsExpiry; // local midnight after the figures were computed
    Clock::Handle m_pendingCommit;
    Clock::Handle m_pendingInsightRefresh;
    QDateTime m_lastActivityDate;
    Clock::Handle m_idleAnalysisTask;
    QDateTime m_lastImportProgressAt;
    Clock::Handle m_importWatchdogTask;
    bool m_isAutoRetrying = false;
    QHash<QString, PendingSource> m_pendingSources;
    QSet<QString> m_ownedImports;
    std::shared_ptr<CorrectionLearning> m_learning;
    mutable TransactionIndex m_txnIndex;
    // The transactions' months for the figures, built with them and moved
    // along with each write of one transaction.
    MonthColumn m_monthColumn;
    VendorIndex m_vendorIndex;
    ReceiptModelReader m_modelReader;
    bool m_refineRunning = false;
    int m_refineRunDone = 0;
    int m_refineRunTotal = 0;
    std::shared_ptr<std::atomic<bool>> m_refineCancel;
    std::shared_ptr<RefineReading> m_refineReading;
    RefineLearnedSteps m_refineLearnedSteps;
    // The last key or pointer press; none yet.
    QDateTime m_lastInputAt;
    bool m_syncFolderAway = false;
    bool m_syncSettling = false;
    // The copies could not be settled: they are tried again when the user
    // asks, or once the folder has gone and come back.
    bool m_syncSettleStalled = false;
    std::optional<QString> m_syncReturnProblem;
    std::optional<SyncConflict> m_syncConflict;
    Clock::Handle m_syncFolderLook;
};

} // namespace kestova
