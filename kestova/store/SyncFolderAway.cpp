// The sync folder away and back: this computer's copy in use meanwhile, and
// the two copies settled once the folder returns, so that no edit made in
// the meantime drops out of view and no copy is lost.
#include "kestova/store/DataStore.h"

#include "kestova/services/LedgerCipher.h"
#include "kestova/store/LedgerFileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kestova {

// What the two copies say once the folder is back, read on a worker.
struct DataStore::SyncReturnReading {
    enum class Verdict {
        // The folder holds no ledger: this computer's copy goes there.
        syncedMissing,
        // Its ledger does not open with this computer's key.
        syncedUnopenable,
        // Both hold the same ledger.
        alike,
        // This computer's copy was not written since it came into use, and
        // is not newer: the folder's copy is shown.
        takeSynced,
        // This computer's copy holds edits made meanwhile, or is the newer:
        // it is kept and goes to the folder.
        keepLocal,
    };
    Verdict verdict = Verdict::syncedMissing;
    // keepLocal: the folder's copy was written after this computer's came
    // into use, so each holds what the other lacks.
    bool bothChanged = false;
    std::optional<QDateTime> syncedWritten;
    std::optional<PreparedLedger> synced;
};

namespace {

// The base a stamp is compared with: "none" for a file that was not there.
QString stampOrNone(const QString &stamp)
{
    return stamp.isEmpty() ? QStringLiteral("none") : stamp;
}

} // namespace

QFuture<DataStore::SyncReturnReading> DataStore::readCopiesOnWorker(std::shared_ptr<LedgerFileAccess> access,
                                                                    QString base)
{
    return QtConcurrent::run([access = std::move(access), base = std::move(base)] {
        using Verdict = SyncReturnReading::Verdict;
        SyncReturnReading reading;
        LedgerCopies copies = access->readBothCopies();
        const auto wiped = qScopeGuard([&copies] {
            if (copies.local)
                LedgerCipher::wipe(*copies.local);
            if (copies.synced)
                LedgerCipher::wipe(*copies.synced);
        });
        reading.syncedWritten = access->stampTime(copies.syncedStamp);
        if (!copies.syncedThere)
            return reading;
        if (!copies.synced) {
            reading.verdict = Verdict::syncedUnopenable;
            return reading;
        }
        if (copies.local && *copies.local == *copies.synced) {
            reading.verdict = Verdict::alike;
            return reading;
        }
        const bool localWritten = stampOrNone(copies.localStamp) != base;
        const std::optional<QDateTime> localTime = access->stampTime(copies.localStamp);
        const bool localNewer = localTime && reading.syncedWritten && *localTime > *reading.syncedWritten;
        if (!localWritten && !localNewer) {
            try {
                reading.synced.emplace(prepareLedger(AppData::decode(*copies.synced)));
                reading.verdict = Verdict::takeSynced;
            } catch (const std::exception &) {
                reading.verdict = Verdict::syncedUnopenable;
            }
            return reading;
        }
        reading.verdict = Verdict::keepLocal;
        // The folder's copy as this run last wrote it holds nothing the
        // ledger in memory lacks. Otherwise the two last agreed, at the
        // latest, when this computer's copy was written before it came into
        // use: a folder's copy written after that holds what this one lacks.
        const std::optional<QDateTime> baseTime = access->stampTime(base);
        reading.bothChanged = !copies.syncedIsOwnWrite &&
                              (!baseTime || !reading.syncedWritten || *reading.syncedWritten > *baseTime);
        return reading;
    });
}

QString DataStore::localCopyPath() const
{
    return m_fileAccess ? m_fileAccess->localLedgerPath() : QString();
}

std::optional<QDateTime> DataStore::localCopySavedAt() const
{
    const QFileInfo file(localCopyPath());
    if (!file.isFile())
        return std::nullopt;
    return file.lastModified();
}

void DataStore::setSyncFolderAway(bool away)
{
    if (m_syncFolderAway == away)
        return;
    m_syncFolderAway = away;
    emit syncFolderNoticeChanged();
}

void DataStore::dismissSyncConflict()
{
    if (!m_syncConflict)
        return;
    m_syncConflict.reset();
    emit syncFolderNoticeChanged();
}

void DataStore::lookForSyncFolder()
{
    m_syncSettleStalled = false;
    noteSyncFolder();
}

void DataStore::noteSyncFolder()
{
    if (!m_fileAccess)
        return;
    if (!syncEnabled()) {
        m_syncFolderLook.cancel();
        m_syncFolderLook = {};
        m_syncReturnProblem.reset();
        m_syncSettleStalled = false;
        setSyncFolderAway(false);
        return;
    }
    const bool absent = m_fileAccess->syncFolderAway();
    if (absent && !m_fileAccess->localCopyInUse()) {
        // Gone now. Nothing more is written to it, and this computer's copy
        // as it stands tells, once the folder is back, whether edits were
        // made here meanwhile.
        m_fileAccess->stopCloudMonitoring();
        m_fileAccess->beginLocalCopyInUse();
    }
    if (!m_fileAccess->localCopyInUse())
        return;
    setSyncFolderAway(true);
    if (absent) {
        // What kept the copies apart is for the folder that came back.
        m_syncSettleStalled = false;
        if (m_syncReturnProblem) {
            m_syncReturnProblem.reset();
            emit syncFolderNoticeChanged();
        }
        if (!m_syncFolderLook.isActive())
            m_syncFolderLook = m_clock.after(syncFolderLookInterval, this, [this] {
                m_syncFolderLook = {};
                noteSyncFolder();
            });
        return;
    }
    if (m_syncSettling || m_syncSettleStalled)
        return;
    if (!m_loadResolved && !m_loadFailed) {
        // The start-up load is still reading: settle once it has a result.
        if (!m_syncFolderLook.isActive())
            m_syncFolderLook = m_clock.after(syncFolderLookInterval, this, [this] {
                m_syncFolderLook = {};
                noteSyncFolder();
            });
        return;
    }
    m_syncSettling = true;
    // Started from the event loop: a save or a notice that looked finishes first.
    QMetaObject::invokeMethod(
        this, [this] { settleSyncedCopies(); }, Qt::QueuedConnection);
}

void DataStore::stallSyncReturn(const QString &why)
{
    m_syncSettling = false;
    m_syncSettleStalled = true;
    m_syncReturnProblem = why;
    emit syncFolderNoticeChanged();
}

void DataStore::syncFolderSettled()
{
    m_syncSettling = false;
    m_syncSettleStalled = false;
    m_syncReturnProblem.reset();
    m_syncFolderLook.cancel();
    m_syncFolderLook = {};
    setSyncFolderAway(false);
    setLastSyncDate(m_clock.now());
    emit syncFolderNoticeChanged();
    // The analysis held back meanwhile.
    scheduleInsightRefresh(insightRefreshDelay);
}

QCoro::Task<> DataStore::settleSyncedCopies()
{
    using Verdict = SyncReturnReading::Verdict;
    QPointer<DataStore> self(this);
    const std::shared_ptr<LedgerFileAccess> files = m_fileAccess;
    std::optional<SyncReturnReading> reading;
    for (int round = 0;; ++round) {
        // Edits waiting for their save are this computer's copy too.
        flushPendingCommit();
        const quint64 revision = m_ledgerRevision;
        QFuture<SyncReturnReading> read = readCopiesOnWorker(files, files->localCopyBase());
        // Taken out of the future rather than copied: it may hold a ledger.
        co_await QFuture<void>(read);
        if (!self)
            co_return;
        reading.emplace(read.takeResult());
        if (!syncEnabled() || !files->localCopyInUse() || files->syncFolderAway()) {
            // Turned off, or gone again, meanwhile.
            m_syncSettling = false;
            noteSyncFolder();
            co_return;
        }
        if (revision == m_ledgerRevision && !hasPendingCommit())
            break;
        if (round == 3) {
            // Edits keep coming: look again in a moment.
            m_syncSettling = false;
            m_syncFolderLook = m_clock.after(syncFolderLookInterval, this, [this] {
                m_syncFolderLook = {};
                noteSyncFolder();
            });
            co_return;
        }
    }

    switch (reading->verdict) {
    case Verdict::syncedUnopenable:
        stallSyncReturn(QStringLiteral(
            "The sync folder is back, but its copy of the ledger cannot be opened with this computer's key "
            "(it was sealed on another computer, or it is damaged). Nothing is written to the folder, and "
            "this computer's copy stays in use."));
        co_return;
    case Verdict::alike:
        files->endLocalCopyInUse();
        startCloudMonitoring();
        files->setCloudReady(true);
        files->syncedCopyShown();
        syncFolderSettled();
        showToast(syncBackAlikeToast);
        co_return;
    case Verdict::takeSynced:
        files->endLocalCopyInUse();
        startCloudMonitoring();
        files->setCloudReady(true);
        files->syncedCopyShown();
        syncFolderSettled();
        applyPreparedLedger(std::move(*reading->synced));
        showToast(syncBackToast);
        co_return;
    case Verdict::syncedMissing:
    case Verdict::keepLocal:
        break;
    }

    // This computer's copy goes to the folder. It is the ledger on show only
    // once the load resolved; before, there is nothing of the user's to keep.
    if (!m_loadResolved) {
        stallSyncReturn(QStringLiteral("The sync folder is back, but this computer's copy of the ledger "
                                       "could not be opened, so nothing is written to the folder."));
        co_return;
    }
    std::optional<SyncConflict> conflict;
    if (reading->bothChanged) {
        // The folder's copy holds what this one lacks: it is set aside
        // unchanged, beside this computer's own ledger file, before anything
        // is written over it.
        const QString folder = QFileInfo(files->localLedgerPath()).absolutePath();
        const QString name = QStringLiteral("ledger-from-sync-folder-") +
                             m_clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
        QString aside = QDir(folder).filePath(name + QStringLiteral(".enc"));
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = QDir(folder).filePath(name + QStringLiteral("-%1.enc").arg(n));
        const std::optional<QString> failure = co_await files->keepSyncedCopyAs(aside);
        if (!self)
            co_return;
        if (failure) {
            stallSyncReturn(QStringLiteral("The sync folder is back and both copies of the ledger changed "
                                           "while it was away, but the sync folder's copy could not be set "
                                           "aside (%1), so nothing is written to it. This computer's copy "
                                           "stays in use.")
                                .arg(*failure));
            co_return;
        }
        conflict = SyncConflict{aside, files->syncedLedgerPath(), reading->syncedWritten};
    }
    startCloudMonitoring();
    const quint64 revision = m_ledgerRevision;
    const std::optional<QString> failure = co_await files->writeToSyncedLedger(m_data);
    if (!self)
        co_return;
    if (failure) {
        files->stopCloudMonitoring();
        stallSyncReturn(QStringLiteral("The sync folder is back, but this computer's copy of the ledger "
                                       "could not be written to it (%1). It stays in use here.")
                            .arg(*failure));
        co_return;
    }
    files->endLocalCopyInUse();
    // Edits saved here while the write ran go to the folder too.
    if (revision != m_ledgerRevision)
        saveNow();
    m_syncConflict = conflict;
    syncFolderSettled();
    if (!conflict)
        showToast(syncBackWithEditsToast);
}

} // namespace kestova
