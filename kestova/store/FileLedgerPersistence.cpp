/*
 * Adapts a shared EncryptedFilePersistence to the store's PersistenceService and LedgerFileAccess
 * interfaces. Most methods forward one call. The destructor ensures that the last reference, if
 * dropped on another thread, is released on the persistence's own thread. The awaited writes turn
 * the persistence's completion callbacks into QCoro tasks through a QPromise and QFuture pair. The
 * awaited value is the optional string the callback passes as its failure. syncedLedgerPath
 * derives its path from the saved settings rather than from the persistence.
 */
#include "kestova/store/FileLedgerPersistence.h"

#include "kestova/services/EncryptedFilePersistence.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <qcoro/qcorofuture.h>

namespace kestova {

FileLedgerPersistence::FileLedgerPersistence(std::shared_ptr<EncryptedFilePersistence> files)
    : m_files(std::move(files))
{
}

FileLedgerPersistence::~FileLedgerPersistence()
{
    // A load on a worker may hold the last reference; the file persistence
    // (its timers and folder watch) must still go on its own thread.
    QCoreApplication *app = QCoreApplication::instance();
    // The handoff happens only when an application exists, this holds the sole reference, the
    // current thread differs from the persistence's, and the persistence lives on the application
    // thread. Otherwise the member is released here as usual.
    if (app && m_files && m_files.use_count() == 1 && QThread::currentThread() != m_files->thread() &&
        m_files->thread() == app->thread()) {
        // Moving m_files into the capture empties this member. The empty queued lambda is
        // destroyed on the application thread after it runs, and that drops the last reference
        // there.
        QMetaObject::invokeMethod(
            app, [files = std::move(m_files)] {}, Qt::QueuedConnection);
    }
}

std::optional<AppData> FileLedgerPersistence::load()
{
    return m_files->load();
}

// Starts a save without waiting, while saveAndWait returns the persistence's own task for the same
// work.
void FileLedgerPersistence::save(const LedgerSnapshot &ledger)
{
    m_files->save(ledger);
}

QCoro::Task<std::optional<QString>> FileLedgerPersistence::saveAndWait(LedgerSnapshot ledger)
{
    return m_files->saveAndWait(std::move(ledger));
}

void FileLedgerPersistence::setSaveReport(SaveReport report)
{
    m_files->setSaveReport(std::move(report));
}

bool FileLedgerPersistence::ledgerFileExists()
{
    return m_files->ledgerFileExists();
}

QString FileLedgerPersistence::activeLedgerPath()
{
    return m_files->activeLedgerURL();
}

bool FileLedgerPersistence::cloudAccountPresent()
{
    // The sync folder is chosen and writable.
    return m_files->cloudDocumentsURL().has_value();
}

bool FileLedgerPersistence::cloudCopyExists()
{
    return m_files->cloudLedgerExists();
}

void FileLedgerPersistence::startCloudMonitoring(CloudCallbacks callbacks)
{
    m_files->onCloudFileChanged = std::move(callbacks.cloudFileChanged);
    m_files->onReadyForFirstUpload = std::move(callbacks.readyForFirstUpload);
    m_files->onNetworkChanged = std::move(callbacks.networkChanged);
    m_files->startCloudMonitoring();
}

void FileLedgerPersistence::setCloudReady(bool ready)
{
    m_files->setCloudReady(ready);
}

void FileLedgerPersistence::forgetLoadedCloudModDate()
{
    m_files->setLastLoadedCloudModDate(std::nullopt);
}

bool FileLedgerPersistence::localLedgerExists()
{
    return QFileInfo::exists(m_files->localLedgerURL());
}

bool FileLedgerPersistence::cloudLedgerExists()
{
    return m_files->cloudLedgerExists();
}

bool FileLedgerPersistence::seedCloudCopyFromLocal()
{
    return m_files->seedCloudCopyFromLocal();
}

bool FileLedgerPersistence::copyCloudLedgerToLocal()
{
    return m_files->copyCloudLedgerToLocal();
}

void FileLedgerPersistence::startCloudDownloadIfNeeded()
{
    m_files->startCloudDownloadIfNeeded();
}

void FileLedgerPersistence::stopCloudMonitoring()
{
    m_files->stopCloudMonitoring();
}

void FileLedgerPersistence::saveToAllLocations(const AppData &data)
{
    m_files->saveToAllLocations(data);
}

QCoro::Task<std::optional<QString>> FileLedgerPersistence::writeToAllLocations(AppData data)
{
    // The promise is shared with the callback so it outlives this frame until the persistence
    // reports back. The task stays suspended on the future until the callback adds a result and
    // finishes.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> written = promise->future();
    promise->start();
    // data is a by-value coroutine parameter, so the reference passed here stays valid in the
    // coroutine frame.
    m_files->saveToAllLocations(data, [promise](const std::optional<QString> &failure) {
        promise->addResult(failure);
        promise->finish();
    });
    co_return co_await written;
}

// Same pattern as writeToAllLocations, but it writes only the active location.
QCoro::Task<std::optional<QString>> FileLedgerPersistence::writeToActiveLedger(AppData data)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> written = promise->future();
    promise->start();
    m_files->saveToActiveLocation(data, [promise](const std::optional<QString> &failure) {
        promise->addResult(failure);
        promise->finish();
    });
    co_return co_await written;
}

void FileLedgerPersistence::deleteAllData()
{
    m_files->deleteAllData();
}

std::optional<QString> FileLedgerPersistence::deleteLedgerFiles()
{
    return m_files->deleteLedgerFiles();
}

bool FileLedgerPersistence::deleteLedgerKey()
{
    return m_files->deleteLedgerKey();
}

std::optional<QByteArray> FileLedgerPersistence::exportBackup(const QString &password,
                                                              const std::optional<QByteArray> &credentials)
{
    return m_files->exportBackup(password, credentials);
}

std::optional<LedgerFileAccess::BackupBundle> FileLedgerPersistence::importBackup(const QByteArray &bytes,
                                                                                  const QString &password)
{
    auto imported = EncryptedFilePersistence::importBackup(bytes, password);
    if (!imported)
        return std::nullopt;
    return BackupBundle{std::move(imported->appData), std::move(imported->credentials)};
}

bool FileLedgerPersistence::keepLedgerCopy()
{
    return m_files->keepLedgerCopy();
}

void FileLedgerPersistence::waitForQueuedSaves()
{
    m_files->waitForQueuedSaves();
}

void FileLedgerPersistence::deliverSaveReports()
{
    m_files->deliverSaveReports();
}

bool FileLedgerPersistence::syncFolderAway()
{
    return m_files->syncFolderAway();
}

bool FileLedgerPersistence::localCopyInUse()
{
    return m_files->localCopyInUse();
}

void FileLedgerPersistence::beginLocalCopyInUse()
{
    m_files->beginLocalCopyInUse();
}

void FileLedgerPersistence::endLocalCopyInUse()
{
    m_files->endLocalCopyInUse();
}

QString FileLedgerPersistence::localCopyBase()
{
    return m_files->localCopyBase();
}

QString FileLedgerPersistence::localLedgerStamp()
{
    // The stamp is computed by a static helper from the local path alone.
    return EncryptedFilePersistence::ledgerStamp(m_files->localLedgerURL());
}

std::optional<QDateTime> FileLedgerPersistence::stampTime(const QString &stamp)
{
    return EncryptedFilePersistence::stampTime(stamp);
}

QString FileLedgerPersistence::localLedgerPath()
{
    return m_files->localLedgerURL();
}

QString FileLedgerPersistence::syncedLedgerPath()
{
    // Where the copy lives in the chosen folder, also while it is away.
    const QString root = QSettings().value(EncryptedFilePersistence::syncFolderKey).toString();
    // A root of "/x/Sync" gives "/x/Sync/Documents/" plus the ledger file name. An empty setting
    // means no folder was chosen, and gives an empty string.
    return root.isEmpty()
               ? QString()
               : QDir(root).filePath(QStringLiteral("Documents/") + EncryptedFilePersistence::ledgerFileName);
}

LedgerCopies FileLedgerPersistence::readBothCopies()
{
    return m_files->readBothCopies();
}

namespace {

// One write of the file persistence, awaited.
QCoro::Task<std::optional<QString>>
awaitFileWrite(std::function<void(EncryptedFilePersistence::WriteDone)> start)
{
    // Same pattern as the write methods above. start runs before the first suspension, so the
    // callback is registered before awaiting.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> written = promise->future();
    promise->start();
    // Whatever failure value the persistence reports becomes the task's result.
    start([promise](const std::optional<QString> &failure) {
        promise->addResult(failure);
        promise->finish();
    });
    co_return co_await written;
}

} // namespace

QCoro::Task<std::optional<QString>> FileLedgerPersistence::keepSyncedCopyAs(QString path)
{
    // The lambda copies the shared pointer and the path, so it keeps its own reference to the
    // persistence.
    return awaitFileWrite([files = m_files, path](EncryptedFilePersistence::WriteDone done) {
        files->keepSyncedCopyAs(path, std::move(done));
    });
}

QCoro::Task<std::optional<QString>> FileLedgerPersistence::writeToSyncedLedger(AppData data)
{
    return awaitFileWrite(
        [files = m_files, data = std::move(data)](EncryptedFilePersistence::WriteDone done) {
            files->saveToSyncedLocation(data, std::move(done));
        });
}

void FileLedgerPersistence::syncedCopyShown()
{
    m_files->syncedCopyShown();
}

} // namespace kestova
