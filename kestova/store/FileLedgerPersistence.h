/*
 * Declares FileLedgerPersistence, which implements the store's persistence and ledger-file
 * interfaces over a shared EncryptedFilePersistence. It offers three kinds of call. Queries and
 * fire-and-forget saves return at once. Writes return QCoro tasks that resolve with the write's
 * optional failure text. A group of synced-copy methods covers a sync folder that may be away,
 * with a local copy in use and stamped ledgers.
 */
#pragma once

#include "kestova/services/PersistenceService.h"
#include "kestova/store/LedgerFileAccess.h"

#include <memory>

namespace kestova {

// Only held through a pointer here, so a forward declaration is enough.
class EncryptedFilePersistence;

// The store's view of the encrypted ledger file: loading and saving, and the
// file side (the synced copy, its watch, backups, deleting everything),
// carried out by an EncryptedFilePersistence.
class FileLedgerPersistence final : public PersistenceService, public LedgerFileAccess {
public:
    explicit FileLedgerPersistence(std::shared_ptr<EncryptedFilePersistence> files);
    // Not defaulted: it may hand the last reference to the application thread.
    ~FileLedgerPersistence() override;

    // Calls made through this reference bypass the wrappers below. The reference is valid only
    // while this object still holds the persistence.
    EncryptedFilePersistence &files() const { return *m_files; }

    // Any thread.
    std::optional<AppData> load() override;
    void save(const LedgerSnapshot &ledger) override;
    // Takes the snapshot by value so it survives in the coroutine frame after the caller's copy is
    // gone.
    QCoro::Task<std::optional<QString>> saveAndWait(LedgerSnapshot ledger) override;
    void setSaveReport(SaveReport report) override;

    bool ledgerFileExists() override;
    QString activeLedgerPath() override;
    bool cloudAccountPresent() override;
    bool cloudCopyExists() override;
    void startCloudMonitoring(CloudCallbacks callbacks) override;
    void setCloudReady(bool ready) override;
    void forgetLoadedCloudModDate() override;
    bool localLedgerExists() override;
    bool cloudLedgerExists() override;
    bool seedCloudCopyFromLocal() override;
    bool copyCloudLedgerToLocal() override;
    void startCloudDownloadIfNeeded() override;
    void stopCloudMonitoring() override;
    void saveToAllLocations(const AppData &data) override;
    // Resolves once the persistence reports that every location was written.
    QCoro::Task<std::optional<QString>> writeToAllLocations(AppData data) override;
    // Writes only the active ledger and resolves with that write's failure value.
    QCoro::Task<std::optional<QString>> writeToActiveLedger(AppData data) override;
    void deleteAllData() override;
    // Returns the persistence's optional text, while deleteLedgerKey only reports success as a
    // bool.
    std::optional<QString> deleteLedgerFiles() override;
    bool deleteLedgerKey() override;
    std::optional<QByteArray> exportBackup(const QString &password,
                                           const std::optional<QByteArray> &credentials) override;
    std::optional<BackupBundle> importBackup(const QByteArray &bytes, const QString &password) override;
    bool keepLedgerCopy() override;
    void waitForQueuedSaves() override;
    void deliverSaveReports() override;

    // These synced-copy methods deal with a sync folder that may be unreachable while a local copy
    // stands in.
    bool syncFolderAway() override;
    bool localCopyInUse() override;
    void beginLocalCopyInUse() override;
    void endLocalCopyInUse() override;
    QString localCopyBase() override;
    QString localLedgerStamp() override;
    std::optional<QDateTime> stampTime(const QString &stamp) override;
    QString localLedgerPath() override;
    // Derived from settings, so it yields a path even while the folder is away.
    QString syncedLedgerPath() override;
    LedgerCopies readBothCopies() override;
    QCoro::Task<std::optional<QString>> keepSyncedCopyAs(QString path) override;
    QCoro::Task<std::optional<QString>> writeToSyncedLedger(AppData data) override;
    void syncedCopyShown() override;

private:
    std::shared_ptr<EncryptedFilePersistence> m_files;
};

} // namespace kestova
