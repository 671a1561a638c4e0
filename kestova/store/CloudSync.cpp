// The synced copy: the restore offer, pulls, the sync switch and the effects
// of the persistence's notices.
#include "kestova/store/DataStore.h"

#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/services/Preferences.h"
#include "kestova/store/LedgerFileAccess.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace kestova {

namespace {

bool anyReading(const AppData &data)
{
    for (const ImportRecord &row : data.imports) {
        if (row.status == ImportRecord::parsingStatus)
            return true;
    }
    return false;
}

} // namespace

void DataStore::restoreFromCloud()
{
    setPendingCloudRestore(false);
    setSyncEnabled(true);
    startCloudMonitoring();
    // The load stays unresolved until the synced copy arrives and is applied.
    if (m_fileAccess)
        m_fileAccess->startCloudDownloadIfNeeded();
}

void DataStore::pullFromCloudIfEnabled()
{
    if (!syncEnabled() || !m_fileAccess)
        return;
    // While this computer's copy is in use the folder's is never simply
    // taken: the two are settled once the folder is back.
    if (m_fileAccess->localCopyInUse() || m_fileAccess->syncFolderAway()) {
        lookForSyncFolder();
        return;
    }
    m_fileAccess->startCloudDownloadIfNeeded();
}

void DataStore::setCloudSync(bool enabled)
{
    if (!m_fileAccess)
        return;
    if (!enabled) {
        // A synced copy that does not open is never copied over the local
        // ledger; the user hears that the local one was kept. Neither is one
        // over this computer's copy while that is in use in its place (it
        // holds the edits made while the folder was away).
        const bool copied = m_fileAccess->localCopyInUse() || m_fileAccess->copyCloudLedgerToLocal();
        setSyncEnabled(false);
        m_fileAccess->stopCloudMonitoring();
        if (!mutateData([](AppData &data) { data.settings.iCloudSync = false; }))
            return;
        saveNow();
        if (copied)
            showToast(QStringLiteral("Folder sync disabled \u2014 ledger stored locally only"));
        else
            showToast(
                QStringLiteral("Folder sync disabled \u2014 the synced copy could not be opened, so the "
                               "ledger on this computer was kept"),
                ToastKind::failure);
        return;
    }
    if (!m_fileAccess->cloudAccountPresent()) {
        showToast(QStringLiteral("Sync folder not available \u2014 choose a writable folder in Settings"),
                  ToastKind::failure);
        return;
    }
    if (!m_fileAccess->cloudLedgerExists()) {
        // No copy yet: this ledger becomes it at once, rather than with a
        // first upload half a minute later, which a quit in between would
        // leave with sync on and nothing to read in the folder.
        if (!acceptsEdits())
            return;
        setSyncEnabled(true);
        mutateData([](AppData &data) { data.settings.iCloudSync = true; });
        startCloudMonitoring();
        writeFirstSyncedCopy();
        return;
    }
    setSyncEnabled(true);
    std::optional<AppData> loaded = m_persistence->load();
    if (!loaded) {
        // Another computer's key sealed it, or it is damaged: turning sync
        // on would write nowhere and announce that it syncs.
        setSyncEnabled(false);
        showToast(foreignCloudCopyToast, ToastKind::failure);
        return;
    }
    setData(std::move(*loaded));
    saveNow();
    startCloudMonitoring();
    m_fileAccess->startCloudDownloadIfNeeded();
    showToast(syncEnabledToast);
}

QCoro::Task<> DataStore::writeFirstSyncedCopy()
{
    QPointer<DataStore> self(this);
    const std::shared_ptr<LedgerFileAccess> files = m_fileAccess;
    const std::optional<QString> failure = co_await files->writeToActiveLedger(m_data);
    if (!self)
        co_return;
    if (!failure) {
        setLastSyncDate(m_clock.now());
        showToast(syncEnabledToast);
        co_return;
    }
    // Sync stays off rather than on with nothing in the folder to read.
    files->stopCloudMonitoring();
    setSyncEnabled(false);
    mutateData([](AppData &data) { data.settings.iCloudSync = false; });
    saveNow();
    showToast(QStringLiteral("Folder sync not turned on \u2014 the ledger could not be written to the sync "
                             "folder (") +
                  *failure + QStringLiteral("). It stays on this computer."),
              ToastKind::failure);
}

QString DataStore::syncFolder()
{
    return QSettings().value(EncryptedFilePersistence::syncFolderKey).toString();
}

std::optional<QString> DataStore::setSyncFolder(const QString &path)
{
    // The synced copy lives in the folder: it cannot move under a running
    // sync. A folder that is gone syncs nothing (the ledger is read and
    // written on this computer meanwhile), so another may take its place.
    const bool folderGone = !m_fileAccess || !m_fileAccess->cloudAccountPresent();
    if (syncEnabled() && !folderGone)
        return QStringLiteral("Turn folder sync off before choosing another folder.");
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return QStringLiteral("The sync folder must be an existing folder.");
    if (!info.isWritable())
        return QStringLiteral("Kestova cannot write to that folder.");
    if (syncEnabled()) {
        // Sync starts again from the switch, which writes the ledger into the
        // new folder; until then nothing reads a copy that is not there.
        if (m_fileAccess)
            m_fileAccess->stopCloudMonitoring();
        setSyncEnabled(false);
        if (m_loadResolved && mutateData([](AppData &data) { data.settings.iCloudSync = false; }))
            saveNow();
    }
    const std::optional<QString> unsaved =
        Preferences::set(EncryptedFilePersistence::syncFolderKey, info.absoluteFilePath());
    emit syncFolderChanged();
    if (unsaved)
        return QStringLiteral("The sync folder was chosen but may not be remembered: %1.").arg(*unsaved);
    return std::nullopt;
}

void DataStore::handleCloudFileChanged()
{
    // This computer's copy is in use: the folder's copy is settled with it,
    // never loaded over it.
    if (m_fileAccess && m_fileAccess->localCopyInUse()) {
        noteSyncFolder();
        return;
    }
    setLastSyncDate(m_clock.now());
    if (!m_fileAccess)
        return;
    // A running import, or edits not yet written, keep the in-memory ledger;
    // the next notice of the same file counts as new.
    if (anyReading(m_data) || hasPendingCommit()) {
        m_fileAccess->forgetLoadedCloudModDate();
        return;
    }
    std::optional<AppData> loaded = m_persistence->load();
    if (!loaded) {
        m_fileAccess->forgetLoadedCloudModDate();
        return;
    }
    m_fileAccess->setCloudReady(true);
    setData(std::move(*loaded));
    resolveLoad();
}

void DataStore::handleReadyForFirstUpload()
{
    if (!m_fileAccess || !m_fileAccess->localLedgerExists())
        return;
    // An empty ledger is never uploaded.
    if (!m_data.hasUserData() || m_fileAccess->cloudLedgerExists())
        return;
    if (!m_fileAccess->seedCloudCopyFromLocal())
        return;
    m_fileAccess->setCloudReady(true);
    setLastSyncDate(m_clock.now());
}

void DataStore::handleNetworkChanged(bool available)
{
    setNetworkAvailable(available);
}

} // namespace kestova
