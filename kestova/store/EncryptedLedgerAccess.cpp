/*
 * Adapts a shared EncryptedFilePersistence to the store's PersistenceService and LedgerFileAccess
 * interfaces. Nearly every method forwards one call to that object. A few do more.
 * startCloudMonitoring installs the store's three callbacks on the persistence before starting its
 * watch. importBackup repacks the persistence's imported backup into a BackupBundle.
 * keepLedgerCopy reads the active ledger file and writes it whole beside itself. Because the
 * persistence is held through a shared_ptr, its callbacks, queued saves and cloud state are shared
 * with every other holder.
 */
#include "kestova/store/EncryptedLedgerAccess.h"

#include "kestova/services/EncryptedFilePersistence.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kestova {

EncryptedLedgerAccess::EncryptedLedgerAccess(std::shared_ptr<EncryptedFilePersistence> files)
    : m_files(std::move(files))
{
    // Every method dereferences m_files without a check, so a non-null persistence is a
    // precondition.
    Q_ASSERT(m_files);
}

EncryptedLedgerAccess::~EncryptedLedgerAccess() = default;

std::optional<AppData> EncryptedLedgerAccess::load()
{
    return m_files->load();
}

void EncryptedLedgerAccess::save(const AppData &data)
{
    m_files->save(data);
}

bool EncryptedLedgerAccess::ledgerFileExists()
{
    return m_files->ledgerFileExists();
}

bool EncryptedLedgerAccess::cloudAccountPresent()
{
    // True as soon as a cloud documents location is known, whether or not the ledger file is
    // there.
    return m_files->cloudDocumentsURL().has_value();
}

bool EncryptedLedgerAccess::cloudCopyExists()
{
    // Asks the same question of the persistence as cloudLedgerExists.
    return m_files->cloudLedgerExists();
}

void EncryptedLedgerAccess::startCloudMonitoring(CloudCallbacks callbacks)
{
    // The callbacks are moved in before the watch starts, so they are in place for whatever the
    // watch reports.
    m_files->onCloudFileChanged = std::move(callbacks.cloudFileChanged);
    m_files->onReadyForFirstUpload = std::move(callbacks.readyForFirstUpload);
    m_files->onNetworkChanged = std::move(callbacks.networkChanged);
    m_files->startCloudMonitoring();
}

void EncryptedLedgerAccess::setCloudReady(bool ready)
{
    m_files->setCloudReady(ready);
}

void EncryptedLedgerAccess::forgetLoadedCloudModDate()
{
    m_files->setLastLoadedCloudModDate(std::nullopt);
}

bool EncryptedLedgerAccess::localLedgerExists()
{
    // Checks the local path on disk itself, independent of any cloud copy.
    return QFileInfo::exists(m_files->localLedgerURL());
}

bool EncryptedLedgerAccess::cloudLedgerExists()
{
    return m_files->cloudLedgerExists();
}

bool EncryptedLedgerAccess::seedCloudCopyFromLocal()
{
    return m_files->seedCloudCopyFromLocal();
}

bool EncryptedLedgerAccess::copyCloudLedgerToLocal()
{
    return m_files->copyCloudLedgerToLocal();
}

void EncryptedLedgerAccess::startCloudDownloadIfNeeded()
{
    m_files->startCloudDownloadIfNeeded();
}

void EncryptedLedgerAccess::stopCloudMonitoring()
{
    m_files->stopCloudMonitoring();
}

void EncryptedLedgerAccess::saveToAllLocations(const AppData &data)
{
    m_files->saveToAllLocations(data);
}

void EncryptedLedgerAccess::deleteAllData()
{
    m_files->deleteAllData();
}

std::optional<QByteArray> EncryptedLedgerAccess::exportBackup(const QString &password,
                                                              const std::optional<QByteArray> &credentials)
{
    return m_files->exportBackup(password, credentials);
}

std::optional<LedgerFileAccess::BackupBundle> EncryptedLedgerAccess::importBackup(const QByteArray &bytes,
                                                                                  const QString &password)
{
    // importBackup is static on the persistence, so opening a backup uses none of m_files' state.
    std::optional<EncryptedFilePersistence::ImportedBackup> opened =
        EncryptedFilePersistence::importBackup(bytes, password);
    if (!opened)
        return std::nullopt;
    return BackupBundle{std::move(opened->appData), std::move(opened->credentials)};
}

bool EncryptedLedgerAccess::keepLedgerCopy()
{
    // A write still queued would leave the copy one save behind.
    m_files->waitForQueuedSaves();
    const QString path = m_files->activeLedgerURL();
    QFile source(path);
    // With no active file there is nothing to keep, which counts as success.
    if (!source.exists())
        return true;
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    // A read that stopped early would copy a truncated ledger, so any read error aborts before the
    // copy is touched.
    if (source.error() != QFileDevice::NoError)
        return false;
    // Written whole or not at all, so an earlier copy survives a failed write.
    QSaveFile copy(path + ledgerCopySuffix);
    // A short write counts as failure; the uncommitted save file is discarded, leaving the earlier
    // copy in place.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
        return false;
    // The result is whether the new copy replaced the target.
    return copy.commit();
}

} // namespace kestova
