#pragma once

#include "kestova/services/Clock.h"
#include "kestova/services/LedgerCipher.h"
#include "kestova/services/LedgerCopies.h"
#include "kestova/services/PersistenceService.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace kestova {

class NetworkMonitor;
class SaveQueue;
class SecretStore;

// The ledger sealed on disk ("ledger.enc": nonce, AES-256-GCM ciphertext,
// tag) under a key kept in the system keyring, in the application-support
// folder or, with sync on, in the "Documents" folder of the user's sync
// folder; the watch kept over that copy; and password-protected backups.
//
// Reads give a value or none. A write succeeds or leaves the previous file,
// and each save's outcome goes to the save report. Every write runs on one
// serial save queue.
// Callbacks, timers and the folder watch run on the thread that owns the
// object (the GUI thread).
class EncryptedFilePersistence : public QObject, public PersistenceService {
    Q_OBJECT
public:
    // Preference keys (QSettings).
    static inline const QString syncEnabledKey = QStringLiteral("icloud_sync_enabled");
    // Path of the user's sync folder; the sync copy lives in its "Documents".
    static inline const QString syncFolderKey = QStringLiteral("sync_folder_path");
    // Set while this computer's copy is in use in place of the sync folder's
    // (see localCopyInUse()): the local file's stamp when that began.
    static inline const QString localCopyInUseKey = QStringLiteral("sync_local_copy_in_use");

    static inline const QString ledgerKeyAccount = QStringLiteral("ledger-key");
    static inline const QString ledgerFileName = QStringLiteral("ledger.enc");
    static inline const QString placeholderFileName = QStringLiteral(".ledger.enc.icloud");
    static inline const QString saveQueueLabel = QStringLiteral("com.orvanta.kestova.save");

    static constexpr Clock::Duration downloadRetryDelay = std::chrono::seconds(15);
    static constexpr Clock::Duration firstUploadDelay = std::chrono::seconds(30);

    // Produces the plaintext of a write on the save queue; none stops the write.
    using Encoder = std::function<std::optional<QByteArray>()>;

    // `clock` defaults to Clock::shared().
    explicit EncryptedFilePersistence(std::shared_ptr<SecretStore> secrets, Clock *clock = nullptr,
                                      QObject *parent = nullptr);
    // Writes still queued are carried out before the object goes.
    ~EncryptedFilePersistence() override;

    // --- The ledger. ---
    // Reads and opens the active ledger file; none on any failure. Never
    // creates a key. Any thread; waits for no queued write.
    std::optional<AppData> load() override;
    // Queues the write of `ledger` (encoded and sealed on the save queue) to
    // the file the save rule picks. Owning thread.
    // A save made while an earlier one waits behind a running write (still
    // the last thing queued, to the same file) takes that write's place:
    // the write takes the newest ledger, and ends for both.
    void save(const LedgerSnapshot &ledger) override;
    QCoro::Task<std::optional<QString>> saveAndWait(LedgerSnapshot ledger) override;
    // Queues one sealing of `data` written to the local file and the sync
    // copy alike (the data reset). `done`, when given, hears on the
    // application's thread whether it reached the disk (none) or why not,
    // also when this object went before the write ended.
    using WriteDone = std::function<void(const std::optional<QString> &failure)>;
    void saveToAllLocations(const AppData &data, WriteDone done = {});
    // Queues the write of `data` to the active ledger file, the one load()
    // reads, whatever the save rule would pick. When that is the sync copy,
    // the copy is ours from then on (cloudReady), so later saves follow it.
    void saveToActiveLocation(const AppData &data, WriteDone done = {});
    void setSaveReport(SaveReport report) override { m_saveReport = std::move(report); }

    // --- Set by the store; called on the owning thread. ---
    std::function<void()> onCloudFileChanged;
    std::function<void()> onReadyForFirstUpload;
    std::function<void(bool)> onNetworkChanged;

    bool cloudReady() const { return m_cloudReady; }
    void setCloudReady(bool ready) { m_cloudReady = ready; }
    std::optional<QDateTime> lastLoadedCloudModDate() const { return m_lastLoadedCloudModDate; }
    void setLastLoadedCloudModDate(std::optional<QDateTime> date)
    {
        m_lastLoadedCloudModDate = std::move(date);
    }
    bool isNetworkAvailable() const { return m_isNetworkAvailable; }
    bool isCloudMonitoring() const { return m_watcher != nullptr; }
    bool hasPendingFirstUploadCheck() const { return m_pendingFirstUploadTask.isActive(); }

    // --- Locations and the key. ---
    QString localLedgerURL() const;
    std::optional<QString> cloudDocumentsURL() const;
    QString cloudLedgerURL() const; // empty without a sync folder
    QString activeLedgerURL() const;
    static bool syncEnabled();
    bool ledgerFileExists() const;
    // The ledger key; readers pass false and never create one. A new key is
    // handed out only once it is stored and reads back.
    std::optional<QByteArray> ledgerKey(bool create);
    static std::optional<LedgerCipher::SealedBox> sealedBox(const QByteArray &combined);
    static QStringList hexByteStrings(const QByteArray &bytes);

    // --- The sealed file at the level of its plaintext. ---
    // Reads and opens the active ledger file. Any thread.
    std::optional<QByteArray> loadPlaintext() const;
    // Picks the target of a save and queues the write; `hasUserData` is the
    // ledger's own test (an empty ledger never replaces a synced copy).
    // False when nothing was queued (and `done` is not called).
    bool savePlaintext(Encoder encode, bool hasUserData, WriteDone done = {});
    // One sealing written to the local file and, with a sync folder, to the
    // sync copy; ignores the switch, cloudReady and the user-data rule.
    void saveToAllLocationsPlaintext(Encoder encode, WriteDone done = {});
    // Blocks until every write queued before the call has run.
    void waitForQueuedSaves();
    // Delivers the save reports of the writes that have ended, which wait in
    // the event queue, at once and in order. Owning thread only (elsewhere
    // nothing happens).
    void deliverSaveReports();
    // Writes queued and not finished. While non-zero, the files do not yet
    // hold the latest ledger, so a reload from disk would lose edits.
    int queuedSaveCount() const;

    // --- The sync folder away. ---
    // Sync is on but its folder is not there to use (a drive not connected,
    // a folder renamed or removed).
    bool syncFolderAway() const;
    // With sync on, this computer's copy is the active ledger file from the
    // first write to it while the sync folder is away until the two copies
    // are settled (endLocalCopyInUse()), also across restarts and after
    // the folder is back: the edits made meanwhile are read from there,
    // never hidden behind the sync folder's copy.
    bool localCopyInUse() const;
    // Notes the local file as it is now (once per time away); every write
    // to the local file while sync is on and its folder away does first.
    void beginLocalCopyInUse();
    void endLocalCopyInUse();
    // The local file's stamp when its use began ("none": there was none).
    QString localCopyBase() const;
    // What tells one write of the file at `path` from another (its place on
    // the disk, size and time); empty when there is no file. Any thread.
    static QString ledgerStamp(const QString &path);
    // The moment the file at `path` was last written, from a stamp.
    static std::optional<QDateTime> stampTime(const QString &stamp);
    // Both copies, after the writes queued so far. Any thread but the save
    // queue's.
    LedgerCopies readBothCopies();
    // Copies the synced ledger's bytes, as they are once the writes queued
    // so far are done, to `path` (written whole, 0600). `done` hears on the
    // application's thread none once it is there, else why not.
    void keepSyncedCopyAs(const QString &path, WriteDone done);
    // Queues the write of `data` to the sync copy whatever the save rule or
    // the copy in use; once it is on disk the copy is ready to be saved to.
    void saveToSyncedLocation(const AppData &data, WriteDone done);
    // The sync copy on disk is the one the store holds: its watch does not
    // announce it as new.
    void syncedCopyShown();

    // Removes both ledger files and the ledger key and turns sync off.
    void deleteAllData();
    // Removes the sync copy, the local ledger file and the copies kept beside
    // them (".bak"), after the queued writes. Stops at the first file that
    // cannot be removed and says which; none when all are gone.
    std::optional<QString> deleteLedgerFiles();
    // Removes the ledger key and turns sync off; false when the keyring
    // could not be reached (sync is off all the same).
    bool deleteLedgerKey();

    // --- The sync copy and its watch. ---
    void startCloudMonitoring();
    void stopCloudMonitoring();
    void startCloudDownloadIfNeeded();
    bool cloudLedgerExists() const;
    bool seedCloudCopyFromLocal();
    // Replaces the local ledger by the sync copy, keeping the replaced file
    // as "ledger.enc.bak". False, with the local ledger untouched, when the
    // copy does not open with the current key or cannot be copied; true
    // when there is no copy to take.
    bool copyCloudLedgerToLocal();
    static inline const QString replacedLedgerSuffix = QStringLiteral(".bak");
    // Copies the active ledger file, after the writes queued so far, beside
    // itself with ".bak" appended, replacing an earlier copy. True when there
    // is no file (or an empty one) or the copy is complete on disk. Any thread.
    bool keepLedgerCopy();
    // Run by the folder watch on every change notice and by the network
    // monitor on every report; public so tests can drive them directly.
    void checkCloudLedger();
    void networkAvailabilityDidChange(bool available);

    // --- Backups. ---
    // The fixed text that takes the place of a salt in the backup key; every
    // installation must use the same one or backups will not open.
    static constexpr char backupTag[] = "com.kestova.backup.1";
    static constexpr int backupKeyRounds = 10000;
    static QByteArray deriveBackupKey(const QString &password);
    // The sealed backup of the ledger in the active file, after the writes
    // queued before the call; none when it cannot be read. Never creates a key.
    std::optional<QByteArray> exportBackup(const QString &password,
                                           const std::optional<QByteArray> &credentials);
    struct ImportedBackup {
        AppData appData;
        std::optional<QByteArray> credentials;
    };
    // Opens a backup; none for a wrong password, a damaged or short file or
    // contents that do not decode. Changes nothing.
    static std::optional<ImportedBackup> importBackup(const QByteArray &bytes, const QString &password);

    // Tests replace the system's network monitor.
    void setNetworkMonitorFactory(std::function<std::unique_ptr<NetworkMonitor>()> factory);

private:
    struct FileSignature {
        qint64 inode = -1;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        bool operator==(const FileSignature &) const = default;
    };
    struct Shared;

    // The file a save of a ledger goes to, by the save rule; none when it
    // is not written at all.
    std::optional<QString> saveTarget(bool hasUserData) const;
    // Queues the write of `ledger` or hands it to the write still waiting;
    // false when nothing was queued (and `done` is not called).
    bool saveLedger(const LedgerSnapshot &ledger, WriteDone done = {});
    static std::optional<FileSignature> signatureOf(const QString &path);
    // None when written, else why not. The pieces make one file, in order.
    // Never through a link; a file of the sync folder also not when the
    // folder of ours there (Documents) is a link to another place.
    static std::optional<QString> writeAtomically(const QString &path, const QByteArray &bytes,
                                                  bool inSyncFolder = false);
    static std::optional<QString> writeAtomically(const QString &path,
                                                  std::initializer_list<QByteArrayView> pieces,
                                                  bool inSyncFolder = false);
    static std::optional<QByteArray> readWhole(const QString &path);
    static std::optional<QByteArray> ledgerKey(SecretStore &secrets, bool create);
    // None when every target was written, else why not.
    static std::optional<QString> writeSealedLedger(const std::shared_ptr<Shared> &shared,
                                                    const Encoder &encode, const QStringList &targets,
                                                    const QString &cloudPath);

    void submitWrite(Encoder encode, QStringList targets, WriteDone done = {});
    void rememberOwnCloudWrite(const QString &path);
    void cloudWriteFinished();
    void writeFinished(const std::optional<QString> &failure);

    void cloudQueryDidFinishGathering();
    void requestCloudDownload();
    void firstUploadCheck();
    void downloadRetryCheck();
    bool cloudQueryHasResult() const;
    bool cloudFileIsOwnWrite(const QString &path) const;
    void watchedPathChanged();
    void rearmWatch();

    std::shared_ptr<Shared> m_shared;
    Clock *m_clock;
    std::unique_ptr<SaveQueue> m_saveQueue;

    bool m_cloudReady = false;
    std::optional<QDateTime> m_lastLoadedCloudModDate;
    Clock::Handle m_pendingFirstUploadTask;
    Clock::Handle m_downloadRetryTask;
    Clock::Handle m_gatheringTask;
    std::unique_ptr<NetworkMonitor> m_pathMonitor;
    std::shared_ptr<bool> m_pathMonitorAlive;
    bool m_isNetworkAvailable = false;
    // Stands for the search over the sync copy: a watch on its folder.
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    bool m_recheckAfterOwnWrite = false;
    std::function<std::unique_ptr<NetworkMonitor>()> m_networkMonitorFactory;
    SaveReport m_saveReport;
};

} // namespace kestova
