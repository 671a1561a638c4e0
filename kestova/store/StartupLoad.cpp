// The start-up load: reading the ledger off the GUI thread, offering a synced
// copy for restore, and retrying a ledger that exists but could not be read.
#include "kestova/store/DataStore.h"

#include "kestova/model/LedgerDate.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/CorrectionLearning.h"
#include "kestova/store/LedgerFileAccess.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <array>
#include <type_traits>

namespace kestova {

namespace {

// Kept out of the coroutines: the worker gets its own reference to the
// service, so a store released meanwhile does not take it along.
QFuture<std::optional<AppData>> readOnWorker(std::shared_ptr<PersistenceService> persistence)
{
    return QtConcurrent::run([persistence = std::move(persistence)] { return persistence->load(); });
}

QFuture<bool> checkCloudCopyOnWorker(std::shared_ptr<LedgerFileAccess> access)
{
    return QtConcurrent::run([access = std::move(access)] { return access->cloudCopyExists(); });
}

} // namespace

QCoro::Task<std::optional<AppData>> DataStore::loadInBackground()
{
    co_return co_await readOnWorker(m_persistence);
}

QCoro::Task<bool> DataStore::cloudCopyCheck()
{
    if (!m_fileAccess)
        co_return false;
    co_return co_await checkCloudCopyOnWorker(m_fileAccess);
}

DataStore::PreparedLedger DataStore::prepareLedger(AppData data)
{
    PreparedLedger prepared;
    // The list came with room for additions at its front (Transaction.h).
    // The lookups only read the ledger: the two smaller ones are built on
    // another worker while this one builds the transaction index.
    const AppData &ledger = data;
    QFuture<void> others = QtConcurrent::run([&prepared, &ledger] {
        prepared.months.build(ledger.txns);
        prepared.vendorIndex.build(ledger.vendors);
    });
    {
        // Never leaves with the other worker still reading.
        auto joined = qScopeGuard([&others] {
            try {
                others.waitForFinished();
            } catch (...) {
            }
        });
        prepared.txnIndex.build(ledger.txns);
        joined.dismiss();
    }
    others.waitForFinished();
    prepared.data = std::move(data);
    return prepared;
}

QFuture<std::optional<DataStore::PreparedLedger>>
DataStore::readPreparedOnWorker(std::shared_ptr<PersistenceService> persistence)
{
    // Taken out of its future by a move (a copy otherwise).
    static_assert(std::is_nothrow_move_constructible_v<std::optional<PreparedLedger>>);
    // Kept out of the coroutines: the worker gets its own reference to the
    // service, so a store released meanwhile does not take it along.
    return QtConcurrent::run([persistence = std::move(persistence)]() -> std::optional<PreparedLedger> {
        std::optional<AppData> data = persistence->load();
        if (!data)
            return std::nullopt;
        return prepareLedger(std::move(*data));
    });
}

QCoro::Task<DataStore::LoadOutcome> DataStore::readAndApply()
{
    QPointer<DataStore> self(this);
    const quint64 revision = m_ledgerRevision;
    m_loadInFlight = true;
    QFuture<std::optional<PreparedLedger>> reading = readPreparedOnWorker(m_persistence);
    // Awaited without its result, which is then taken out of the future: a
    // copy would leave the future holding a share of the ledger's lists and
    // lookups until it goes, and the first edit would copy all of them to
    // write its one record.
    co_await QFuture<void>(reading);
    if (!self)
        co_return LoadOutcome::superseded;
    std::optional<PreparedLedger> loaded = reading.takeResult();
    m_loadInFlight = false;
    if (m_loadResolved || m_ledgerRevision != revision)
        co_return LoadOutcome::superseded;
    if (!loaded)
        co_return LoadOutcome::nothingRead;
    applyPreparedLedger(std::move(*loaded));
    co_return LoadOutcome::applied;
}

QCoro::Task<> DataStore::startupLoad()
{
    QPointer<DataStore> self(this);
    // A sync folder that is not there is said before anything is read, and
    // this computer's copy, as it stands, is noted before anything is
    // written to it.
    noteSyncFolder();
    const LoadOutcome outcome = co_await readAndApply();
    if (!self)
        co_return;
    if (outcome != LoadOutcome::nothingRead) {
        finishStartup();
        co_return;
    }

    // Nothing read. A synced copy is offered for restore only to an existing
    // account on a machine where sync is still off.
    if (m_fileAccess && m_fileAccess->cloudAccountPresent() && !syncEnabled() && m_auth->hasAccount()) {
        const bool copyExists = co_await cloudCopyCheck();
        if (!self)
            co_return;
        if (copyExists) {
            setPendingCloudRestore(true);
            finishStartup();
            co_return;
        }
        // No copy to offer. A ledger file that is here but did not open is
        // still here: it is retried like any other, never taken for a fresh
        // workspace whose first save would replace it.
    }

    co_await resolveFailedLoad();
    if (!self)
        co_return;
    finishStartup();
}

void DataStore::finishStartup()
{
    // While this computer's copy is in use, the folder is not watched: it is
    // looked for, and the copies are settled once it is back.
    if (syncEnabled() && m_fileAccess && m_fileAccess->localCopyInUse())
        noteSyncFolder();
    else if (syncEnabled())
        startCloudMonitoring();
    scheduleInsightRefresh(insightRefreshDelay);
}

void DataStore::applyLoadedLedger(AppData loaded)
{
    PreparedLedger ledger;
    ledger.data = std::move(loaded);
    applyPreparedLedger(std::move(ledger));
}

void DataStore::applyPreparedLedger(PreparedLedger ledger)
{
    const std::optional<TimeStamp> analysed = ledger.data.lastAnalysisDate;
    // The ledger's own sync setting follows the switch, never the other way:
    // a ledger written elsewhere, or before the switch last changed, must not
    // move this computer's ledger into or out of the sync folder.
    ledger.data.settings.iCloudSync = syncEnabled();
    // The lookups come in with the ledger, before anyone is told of it.
    m_data = std::move(ledger.data);
    m_txnIndex = std::move(ledger.txnIndex);
    m_monthColumn = std::move(ledger.months);
    m_vendorIndex = std::move(ledger.vendorIndex);
    dataWritten(LedgerParts::fromInt(~0u));
    setLastAnalysisDate(analysed ? std::optional<QDateTime>(fromTimeStamp(*analysed)) : std::nullopt);
    resolveLoad();
    // Remembered answers saved before receipts were marked by kind find their
    // receipts' marks while the receipts' texts are at hand.
    markRememberedAnswers();

    // A reading that was running when the application ended is never resumed.
    bool repaired = false;
    for (const ImportRecord &row : std::as_const(m_data.imports)) {
        if (row.status == ImportRecord::parsingStatus) {
            repaired = true;
            break;
        }
    }
    // Its row may name a copy that was never made (the name is saved before
    // the copy): without the file there is nothing to read again. What a
    // copy cut short left in the working folder goes. Each row says why it
    // stopped, and the copies made are read again now, not at the first
    // tick of the watchdog, which a short session may never see.
    const bool folderThere = repaired && receiptsFolder().has_value();
    bool readAgain = false;
    if (repaired && mutateData([folderThere, &readAgain](AppData &data) {
            for (ImportRecord &row : data.imports) {
                if (row.status != ImportRecord::parsingStatus)
                    continue;
                row.status = ImportRecord::scanFailedStatus;
                if (folderThere && row.storedPath && !QFileInfo::exists(*row.storedPath))
                    row.storedPath.reset();
                row.failure = row.storedPath ? ReceiptReader::closedWhileReadingReason
                                             : ReceiptReader::closedBeforeCopyReason;
                readAgain = readAgain || row.storedPath.has_value();
            }
        }))
        saveNow();
    ReceiptReader::removeUnfinishedCopies();
    if (readAgain)
        QMetaObject::invokeMethod(
            this, [this] { retryFailedScans(); }, Qt::QueuedConnection);

    // Read from the sync folder, not from this computer's copy in its place.
    if (syncEnabled() && !m_syncFolderAway)
        setLastSyncDate(m_clock.now());
}

QCoro::Task<> DataStore::markRememberedAnswers()
{
    QPointer<DataStore> self(this);
    // The search reads every receipt of the ledger (seconds at thousands of
    // them): a worker does it, and the window stays live. What it found is
    // kept only for the ledger it searched, and only while the session that
    // opened it lasts.
    // It reads a snapshot that follows the store's list rather than a share
    // of it: an edit made while it searches copies no list.
    const quint64 round = ++m_answerMarkingRound;
    QFuture<std::function<void()>> searching =
        QtConcurrent::run([learning = m_learning, ledger = m_snapshots.take(m_data)] {
            return learning->findRememberedAnswerMarks(ledger);
        });
    const std::function<void()> apply = co_await std::move(searching);
    if (!self || round != m_answerMarkingRound || !apply)
        co_return;
    apply();
}

QCoro::Task<> DataStore::resolveFailedLoad()
{
    QPointer<DataStore> self(this);
    if (!m_fileAccess || !m_fileAccess->ledgerFileExists()) {
        // Nothing to wait for: the workspace starts empty.
        resolveLoad();
        co_return;
    }
    // Said at once, not after the retries: the shell shows the ledger as
    // unreadable rather than as an empty workspace, and an edit is refused
    // with the reason before its form closes. The file stays as it is.
    if (!m_loadResolved) {
        setLoadFailed(true);
        setLoadRetrying(true);
    }
    static constexpr std::array<int, 5> waitsSeconds = {3, 5, 10, 20, 30};
    Clock &clock = m_clock;
    for (int wait : waitsSeconds) {
        co_await clock.sleep(std::chrono::seconds(wait));
        if (!self || m_loadResolved)
            co_return;
        // A retry of the application's is reading already: this turn waits.
        if (m_loadInFlight)
            continue;
        const LoadOutcome outcome = co_await readAndApply();
        if (!self || outcome != LoadOutcome::nothingRead)
            co_return;
    }
    // Given up: the load stays unresolved until the application becomes
    // active again, or the user, retries.
    setLoadRetrying(false);
}

QCoro::Task<bool> DataStore::tryLoadAgain()
{
    QPointer<DataStore> self(this);
    // A read under way (a retry of the start-up load's) answers for this one.
    if (!m_loadResolved && !m_loadInFlight) {
        co_await readAndApply();
        if (!self)
            co_return false;
        if (!m_loadResolved)
            showToast(stillUnreadableToast, ToastKind::failure);
    }
    co_return m_loadResolved;
}

void DataStore::retryLoadIfUnresolved()
{
    QMetaObject::invokeMethod(
        this, [this] { retryLoadTask(); }, Qt::QueuedConnection);
}

QCoro::Task<> DataStore::retryLoadTask()
{
    // One read at a time: two would both be applied, the later one over
    // whatever came in between.
    if (m_loadResolved || m_loadInFlight)
        co_return;
    co_await readAndApply();
}

void DataStore::startCloudMonitoring()
{
    if (!m_fileAccess)
        return;
    QPointer<DataStore> self(this);
    LedgerFileAccess::CloudCallbacks callbacks;
    callbacks.cloudFileChanged = [self] {
        if (self)
            self->handleCloudFileChanged();
    };
    callbacks.readyForFirstUpload = [self] {
        if (self)
            self->handleReadyForFirstUpload();
    };
    callbacks.networkChanged = [self](bool available) {
        if (self)
            self->handleNetworkChanged(available);
    };
    m_fileAccess->startCloudMonitoring(std::move(callbacks));
}

} // namespace kestova
