#pragma once

#include "kestova/services/PersistenceService.h"
#include "kestova/store/LedgerFileAccess.h"

#include <memory>

namespace kestova {

class EncryptedFilePersistence;

// The encrypted ledger file as the store uses it: loading and saving, and the
// file side (sync copy, backups, wiping) the store finds through
// LedgerFileAccess. The application builds its store with this.
class EncryptedLedgerAccess final : public PersistenceService, public LedgerFileAccess {
public:
    static inline const QString ledgerCopySuffix = QStringLiteral(".bak");

    explicit EncryptedLedgerAccess(std::shared_ptr<EncryptedFilePersistence> files);
    ~EncryptedLedgerAccess() override;

    EncryptedFilePersistence &files() const { return *m_files; }

    // PersistenceService
    std::optional<AppData> load() override;
    void save(const AppData &data) override;

    // LedgerFileAccess
    bool ledgerFileExists() override;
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
    void deleteAllData() override;
    std::optional<QByteArray> exportBackup(const QString &password,
                                           const std::optional<QByteArray> &credentials) override;
    std::optional<BackupBundle> importBackup(const QByteArray &bytes, const QString &password) override;

    // Copies the active ledger file, after the writes queued so far, to the
    // same path with ".bak" appended, replacing an earlier copy. True when
    // there is no file to copy or the copy is complete on disk.
    bool keepLedgerCopy();

private:
    std::shared_ptr<EncryptedFilePersistence> m_files;
};

} // namespace kestova
