#pragma once

#include "kestova/model/AppData.h"
#include "kestova/services/LedgerCopies.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestova {

// What the store uses of a persistence that keeps the ledger in a file with a
// synced copy, beyond loading and saving. A persistence without a file (a
// test double, say) simply does not offer it, and the store then skips the
// steps that need it.
class LedgerFileAccess {
public:
    struct CloudCallbacks {
        std::function<void()> cloudFileChanged;
        std::function<void()> readyForFirstUpload;
        std::function<void(bool)> networkChanged;
    };

    virtual ~LedgerFileAccess() = default;

    // A ledger exists locally or, with sync on, as the synced copy; tells a
    // failed read of an existing ledger from a first start.
    virtual bool ledgerFileExists() = 0;
    // The file load() reads: the synced copy while sync is on and its folder
    // is there, else the local file.
    virtual QString activeLedgerPath() = 0;

    // The sync folder is set up and usable (the account is present).
    virtual bool cloudAccountPresent() = 0;
    // The synced ledger or its download placeholder exists. Touches only the
    // file system, so it may run on a worker thread.
    virtual bool cloudCopyExists() = 0;

    // Installs the callbacks (replacing earlier ones) and starts watching the
    // synced copy; called again it restarts the watch. Callbacks arrive on the
    // GUI thread.
    virtual void startCloudMonitoring(CloudCallbacks callbacks) = 0;

    // The synced copy may be written.
    virtual void setCloudReady(bool ready) = 0;
    // Makes the next notice of the synced file count as new.
    virtual void forgetLoadedCloudModDate() = 0;
    // The local ledger file exists.
    virtual bool localLedgerExists() = 0;
    // The synced ledger or its download placeholder exists.
    virtual bool cloudLedgerExists() = 0;
    // Copies the local ledger to the synced folder; false when it could not.
    virtual bool seedCloudCopyFromLocal() = 0;
    // Replaces the local ledger file by the synced copy when there is one.
    virtual bool copyCloudLedgerToLocal() = 0;
    // Asks for the synced copy; a current one is reported at once through
    // the cloudFileChanged callback, one still arriving when it arrives.
    virtual void startCloudDownloadIfNeeded() = 0;
    virtual void stopCloudMonitoring() = 0;
    // Writes the ledger to the local file and, when reachable, the synced copy.
    virtual void saveToAllLocations(const AppData &data) = 0;
    // The same write, finished: none once it is on disk, else why not.
    virtual QCoro::Task<std::optional<QString>> writeToAllLocations(AppData data)
    {
        saveToAllLocations(data);
        co_return std::nullopt;
    }
    // Writes the ledger to the file load() reads, whatever the save rule
    // would pick (a restored backup, the first write of a sync turned on);
    // from then on saves go there too. None once it is on disk, else why not.
    virtual QCoro::Task<std::optional<QString>> writeToActiveLedger(AppData data) = 0;
    // Removes both ledger files and the ledger key and turns sync off.
    virtual void deleteAllData() = 0;
    // The two halves of deleteAllData(), for a deletion that must stop at
    // the first failure: the ledger files (sync copy, local file and the
    // ".bak" copies; none when all are gone, else why not) and then the key
    // (false when the keyring could not be reached).
    virtual std::optional<QString> deleteLedgerFiles() { return std::nullopt; }
    virtual bool deleteLedgerKey()
    {
        deleteAllData();
        return true;
    }

    // A password-protected backup of the ledger on disk (after the writes
    // queued so far) and the account record; none when it could not be made.
    virtual std::optional<QByteArray> exportBackup(const QString &password,
                                                   const std::optional<QByteArray> &credentials) = 0;
    struct BackupBundle {
        AppData ledger;
        std::optional<QByteArray> credentials;
    };
    // None for a wrong password or damaged bytes.
    virtual std::optional<BackupBundle> importBackup(const QByteArray &bytes, const QString &password) = 0;

    // Keeps the ledger file on disk, after the writes queued so far, as
    // "ledger.enc.bak" beside it; true when there is nothing to keep or the
    // copy is complete. Any thread.
    virtual bool keepLedgerCopy() { return true; }

    // Blocks until every write handed over so far is on disk (the
    // application calls it before it ends).
    virtual void waitForQueuedSaves() {}
    // Hands the save reports of writes that have ended, still waiting in
    // the event queue, to the save report now. GUI thread.
    virtual void deliverSaveReports() {}

    // ---- While the sync folder is away ----
    // Sync is on but its folder is not there to use (a drive not connected,
    // a folder renamed or removed).
    virtual bool syncFolderAway() { return false; }
    // With sync on, this computer's copy is in use in place of the sync
    // folder's: from the first write to it while the folder was away until
    // the two are settled, across restarts. load() reads it meanwhile.
    virtual bool localCopyInUse() { return false; }
    // Notes the local copy as it is now, once per time away.
    virtual void beginLocalCopyInUse() {}
    virtual void endLocalCopyInUse() {}
    // What told the local file's write apart when its use began ("none":
    // there was no file), and what tells it apart now (empty: none).
    virtual QString localCopyBase() { return {}; }
    virtual QString localLedgerStamp() { return {}; }
    // When the file a stamp names was written.
    virtual std::optional<QDateTime> stampTime(const QString &) { return std::nullopt; }
    virtual QString localLedgerPath() { return {}; }
    virtual QString syncedLedgerPath() { return {}; }
    // Both copies once the writes handed over so far are on disk. Any thread.
    virtual LedgerCopies readBothCopies() { return {}; }
    // Copies the sync folder's ledger file, as the queued writes leave it,
    // to `path`; none once it is whole there, else why not.
    virtual QCoro::Task<std::optional<QString>> keepSyncedCopyAs(QString)
    {
        co_return QStringLiteral("there is no sync folder");
    }
    // Writes the ledger to the sync folder's copy, whatever copy is in use;
    // once it is on disk saves may go there. None then, else why not.
    virtual QCoro::Task<std::optional<QString>> writeToSyncedLedger(AppData)
    {
        co_return QStringLiteral("there is no sync folder");
    }
    // The store holds the sync folder's copy as it is on disk now.
    virtual void syncedCopyShown() {}
};

} // namespace kestova
