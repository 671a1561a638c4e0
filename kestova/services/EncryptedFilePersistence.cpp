#include "kestova/services/EncryptedFilePersistence.h"

#include "kestova/services/BackupBundle.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/DurableFile.h"
#include "kestova/services/NetworkMonitor.h"
#include "kestova/services/Preferences.h"
#include "kestova/services/SaveQueue.h"
#include "kestova/services/SecretStore.h"

#include "nelka/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimeZone>

#include <sys/stat.h>

#include <coroutine>
#include <mutex>
#include <utility>
#include <vector>

namespace kestova {

// State the save jobs share with the object: the keyring and what the queue
// last wrote to the sync copy, so that copy's change notices can be told
// from changes made elsewhere.
struct EncryptedFilePersistence::Shared {
    std::shared_ptr<SecretStore> secrets;
    std::mutex mutex;
    int cloudWritesInFlight = 0;
    QString ownCloudPath;
    std::optional<FileSignature> ownCloudWrite;
    // The ledger write that waits behind a running write, while it is still
    // the last job in the queue: a later save of the ledger to the same file
    // takes its place (see saveLedger()).
    struct WaitingWrite {
        std::optional<LedgerSnapshot> ledger;
        QString target;
        quint64 job = 0;
        std::vector<WriteDone> done;
    };
    std::shared_ptr<WaitingWrite> waitingWrite;
    // Jobs submitted to the save queue so far.
    quint64 jobs = 0;
};

EncryptedFilePersistence::EncryptedFilePersistence(std::shared_ptr<SecretStore> secrets, Clock *clock,
                                                   QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_clock(clock ? clock : &Clock::shared()),
      m_saveQueue(std::make_unique<SaveQueue>(saveQueueLabel)),
      m_networkMonitorFactory([] { return NetworkMonitor::createSystem(); })
{
    m_shared->secrets = std::move(secrets);
}

EncryptedFilePersistence::~EncryptedFilePersistence()
{
    stopCloudMonitoring();
    // Finish the queued writes while the object is whole; their notices to
    // this object are dropped with it.
    m_saveQueue.reset();
}

// ---------------------------------------------------------------------------
// Locations

QString EncryptedFilePersistence::localLedgerURL() const
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kestova");
    nelka::PrivateFiles::makeFolder(folder);
    const QString ledger = folder + QLatin1Char('/') + ledgerFileName;
    // A ledger an earlier version wrote for everyone to read.
    nelka::PrivateFiles::tighten(ledger);
    return ledger;
}

std::optional<QString> EncryptedFilePersistence::cloudDocumentsURL() const
{
    const QString root = QSettings().value(syncFolderKey).toString();
    if (root.isEmpty())
        return std::nullopt;
    const QFileInfo info(root);
    if (!info.isDir() || !info.isWritable())
        return std::nullopt;
    const QString documents = QDir(info.absoluteFilePath()).filePath(QStringLiteral("Documents"));
    nelka::PrivateFiles::makeFolder(documents);
    return documents;
}

QString EncryptedFilePersistence::cloudLedgerURL() const
{
    const auto documents = cloudDocumentsURL();
    return documents ? *documents + QLatin1Char('/') + ledgerFileName : QString();
}

bool EncryptedFilePersistence::syncEnabled()
{
    return QSettings().value(syncEnabledKey, false).toBool();
}

QString EncryptedFilePersistence::activeLedgerURL() const
{
    if (syncEnabled() && !localCopyInUse()) {
        const QString cloud = cloudLedgerURL();
        if (!cloud.isEmpty())
            return cloud;
    }
    return localLedgerURL();
}

bool EncryptedFilePersistence::ledgerFileExists() const
{
    if (QFileInfo::exists(localLedgerURL()))
        return true;
    // With sync on, the ledger is in the sync folder: one that is not there
    // now hides it rather than proves there is none, and an empty workspace
    // must not be shown (and saved) in its place.
    return syncEnabled() && (cloudLedgerExists() || syncFolderAway());
}

bool EncryptedFilePersistence::syncFolderAway() const
{
    return syncEnabled() && !cloudDocumentsURL();
}

bool EncryptedFilePersistence::localCopyInUse() const
{
    return syncEnabled() && QSettings().contains(localCopyInUseKey);
}

void EncryptedFilePersistence::beginLocalCopyInUse()
{
    if (QSettings().contains(localCopyInUseKey))
        return;
    const QString stamp = ledgerStamp(localLedgerURL());
    Preferences::set(localCopyInUseKey, stamp.isEmpty() ? QStringLiteral("none") : stamp);
}

void EncryptedFilePersistence::endLocalCopyInUse()
{
    if (QSettings().contains(localCopyInUseKey))
        Preferences::remove(localCopyInUseKey);
}

QString EncryptedFilePersistence::localCopyBase() const
{
    return QSettings().value(localCopyInUseKey).toString();
}

QStringList EncryptedFilePersistence::hexByteStrings(const QByteArray &bytes)
{
    QStringList out;
    out.reserve(bytes.size());
    for (const char b : bytes)
        out.append(QString::asprintf("%02X", static_cast<unsigned>(static_cast<unsigned char>(b))));
    return out;
}

std::optional<LedgerCipher::SealedBox> EncryptedFilePersistence::sealedBox(const QByteArray &combined)
{
    return LedgerCipher::sealedBox(combined);
}

// ---------------------------------------------------------------------------
// The ledger key

std::optional<QByteArray> EncryptedFilePersistence::ledgerKey(bool create)
{
    return ledgerKey(*m_shared->secrets, create);
}

std::optional<QByteArray> EncryptedFilePersistence::ledgerKey(SecretStore &secrets, bool create)
{
    const SecretStore::ReadResult found = secrets.read(ledgerKeyAccount);
    switch (found.status) {
    case SecretStore::Status::Unavailable:
        // A locked or absent keyring is not a missing key: making a new one
        // here would seal the ledger under a key the old file cannot use.
        return std::nullopt;
    case SecretStore::Status::Ok:
        if (found.data.size() != LedgerCipher::keyLength)
            return std::nullopt;
        if (!found.synchronizable) {
            // Store the synchronizable copy first; the machine-only one goes
            // only once the new one is in place, so the key is never lost.
            if (secrets.write(ledgerKeyAccount, found.data))
                secrets.removeNonSynchronizable(ledgerKeyAccount);
        }
        return found.data;
    case SecretStore::Status::NotFound:
        break;
    }
    if (!create)
        return std::nullopt;
    const auto key = LedgerCipher::randomBytes(LedgerCipher::keyLength);
    if (!key)
        return std::nullopt;
    // Hand the key out only once the keyring holds it: a ledger sealed under
    // a key stored nowhere could never be opened again.
    if (!secrets.write(ledgerKeyAccount, *key))
        return std::nullopt;
    const SecretStore::ReadResult back = secrets.read(ledgerKeyAccount);
    if (!back.ok() || back.data != *key)
        return std::nullopt;
    return key;
}

// ---------------------------------------------------------------------------
// Files

std::optional<QByteArray> EncryptedFilePersistence::readWhole(const QString &path)
{
    // The ledger path, or its sync copy, may have been swapped for a pipe,
    // a device or something huge; none of them may hang or exhaust the load.
    return BoundedFile::readOrLog(path, BoundedFile::Kind::Ledger);
}

std::optional<QString> EncryptedFilePersistence::writeAtomically(const QString &path, const QByteArray &bytes,
                                                                 bool inSyncFolder)
{
    return writeAtomically(path, {QByteArrayView(bytes)}, inSyncFolder);
}

std::optional<QString> EncryptedFilePersistence::writeAtomically(const QString &path,
                                                                 std::initializer_list<QByteArrayView> pieces,
                                                                 bool inSyncFolder)
{
    // Anyone who can write into a shared sync folder could plant a link
    // there to send the ledger (and its 0600 mode) to a file elsewhere.
    return DurableFile::replace(path, pieces,
                                inSyncFolder ? DurableFile::Folder::NoLink : DurableFile::Folder::AsNamed);
}

std::optional<EncryptedFilePersistence::FileSignature>
EncryptedFilePersistence::signatureOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileSignature{static_cast<qint64>(st.st_ino), static_cast<qint64>(st.st_size),
                         static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<QByteArray> EncryptedFilePersistence::loadPlaintext() const
{
    const auto sealed = readWhole(activeLedgerURL());
    if (!sealed || sealed->size() < LedgerCipher::overhead)
        return std::nullopt;
    std::optional<QByteArray> key = ledgerKey(*m_shared->secrets, false);
    if (!key)
        return std::nullopt;
    std::optional<QByteArray> plaintext = LedgerCipher::open(*sealed, *key);
    LedgerCipher::wipe(*key);
    return plaintext;
}

// ---------------------------------------------------------------------------
// The ledger

namespace {

EncryptedFilePersistence::Encoder ledgerEncoder(const LedgerSnapshot &ledger)
{
    // The snapshot holds the ledger as it was handed over, while the store
    // goes on editing its own. A value the stored form cannot hold throws,
    // which keeps the previous file and is reported.
    return [ledger]() -> std::optional<QByteArray> { return ledger.encode(); };
}

std::optional<AppData> decodeLedger(const QByteArray &plaintext)
{
    try {
        return AppData::decode(plaintext);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<AppData> EncryptedFilePersistence::load()
{
    const auto plaintext = loadPlaintext();
    if (!plaintext)
        return std::nullopt;
    return decodeLedger(*plaintext);
}

void EncryptedFilePersistence::save(const LedgerSnapshot &ledger)
{
    saveLedger(ledger);
}

bool EncryptedFilePersistence::saveLedger(const LedgerSnapshot &ledger, WriteDone done)
{
    const std::optional<QString> target = saveTarget(ledger.hasUserData());
    if (!target)
        return false;
    {
        // Each write seals and writes the whole ledger: edits that come
        // faster than the disk takes them would queue writes without end,
        // each holding its own ledger. A write that has not started yet
        // writes the newest ledger instead, and ends for its saves together.
        std::optional<LedgerSnapshot> replaced;
        std::lock_guard lock(m_shared->mutex);
        const std::shared_ptr<Shared::WaitingWrite> &waiting = m_shared->waitingWrite;
        if (waiting && waiting->job == m_shared->jobs && waiting->target == *target) {
            replaced = std::exchange(waiting->ledger, ledger);
            if (done)
                waiting->done.push_back(std::move(done));
            return true;
        }
    }
    auto write = std::make_shared<Shared::WaitingWrite>();
    write->ledger = ledger;
    write->target = *target;
    if (done)
        write->done.push_back(std::move(done));
    {
        std::lock_guard lock(m_shared->mutex);
        // Submitted from this thread alone: the job below is the next one.
        write->job = m_shared->jobs + 1;
        m_shared->waitingWrite = write;
    }
    Encoder encode = [shared = m_shared, write]() -> std::optional<QByteArray> {
        std::optional<LedgerSnapshot> latest;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->waitingWrite == write)
                shared->waitingWrite.reset();
            latest.swap(write->ledger);
        }
        if (!latest)
            return std::nullopt;
        // The snapshot goes with this scope, before the write is reported.
        return latest->encode();
    };
    submitWrite(std::move(encode), {*target}, [write](const std::optional<QString> &failure) {
        for (const WriteDone &each : write->done)
            each(failure);
    });
    return true;
}

namespace {

// The end of one write, awaited once; settled on the application's thread.
struct WriteWait {
    std::optional<std::optional<QString>> outcome;
    std::coroutine_handle<> waiter;

    void settle(const std::optional<QString> &failure)
    {
        if (outcome)
            return;
        outcome = failure;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

struct WriteAwaiter {
    WriteWait &wait;
    bool await_ready() const noexcept { return wait.outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { wait.waiter = h; }
    std::optional<QString> await_resume() const { return *wait.outcome; }
};

} // namespace

QCoro::Task<std::optional<QString>> EncryptedFilePersistence::saveAndWait(LedgerSnapshot ledger)
{
    auto wait = std::make_shared<WriteWait>();
    // Nothing queued: an empty ledger that may not replace the synced copy.
    if (!saveLedger(ledger, [wait](const std::optional<QString> &failure) { wait->settle(failure); }))
        wait->settle(std::nullopt);
    co_return co_await WriteAwaiter{*wait};
}

void EncryptedFilePersistence::saveToAllLocations(const AppData &data, WriteDone done)
{
    saveToAllLocationsPlaintext(ledgerEncoder(data), std::move(done));
}

void EncryptedFilePersistence::saveToActiveLocation(const AppData &data, WriteDone done)
{
    const QString target = activeLedgerURL();
    if (target == cloudLedgerURL())
        m_cloudReady = true;
    submitWrite(ledgerEncoder(data), {target}, std::move(done));
}

// ---------------------------------------------------------------------------
// Saving

std::optional<QString> EncryptedFilePersistence::saveTarget(bool hasUserData) const
{
    // An empty ledger never replaces a synced one.
    if (m_cloudReady && !hasUserData)
        return std::nullopt;
    // Nothing reaches the sync folder before its copy is declared ready.
    return (!syncEnabled() || m_cloudReady) ? activeLedgerURL() : localLedgerURL();
}

bool EncryptedFilePersistence::savePlaintext(Encoder encode, bool hasUserData, WriteDone done)
{
    const std::optional<QString> target = saveTarget(hasUserData);
    if (!target)
        return false;
    submitWrite(std::move(encode), {*target}, std::move(done));
    return true;
}

void EncryptedFilePersistence::saveToAllLocationsPlaintext(Encoder encode, WriteDone done)
{
    QStringList targets{localLedgerURL()};
    const QString cloud = cloudLedgerURL();
    if (!cloud.isEmpty())
        targets.append(cloud);
    submitWrite(std::move(encode), targets, std::move(done));
}

void EncryptedFilePersistence::submitWrite(Encoder encode, QStringList targets, WriteDone done)
{
    // The local file as it was before the sync folder went is what tells,
    // once it is back, whether edits were made here meanwhile.
    if (syncFolderAway() && targets.contains(localLedgerURL()))
        beginLocalCopyInUse();
    QString cloudPath = cloudLedgerURL();
    if (cloudPath.isEmpty() || !targets.contains(cloudPath))
        cloudPath.clear();
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->jobs;
        if (!cloudPath.isEmpty())
            ++m_shared->cloudWritesInFlight;
    }
    m_saveQueue->submit([shared = m_shared, encode = std::move(encode), targets = std::move(targets),
                         cloudPath, self = this, done = std::move(done)]() mutable {
        const std::optional<QString> failure = writeSealedLedger(shared, encode, targets, cloudPath);
        // What the encoder holds (a snapshot's share of the store's list)
        // goes before anyone hears the write ended: an edit made then
        // finds the list the store's alone.
        encode = nullptr;
        // Posted events die with the object, so a report never reaches a
        // persistence that is gone; whoever waits for this write hears of it
        // all the same.
        QMetaObject::invokeMethod(
            self, [self, failure] { self->writeFinished(failure); }, Qt::QueuedConnection);
        if (done)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done, failure] { done(failure); }, Qt::QueuedConnection);
        if (cloudPath.isEmpty())
            return;
        {
            std::lock_guard lock(shared->mutex);
            --shared->cloudWritesInFlight;
        }
        QMetaObject::invokeMethod(
            self, [self] { self->cloudWriteFinished(); }, Qt::QueuedConnection);
    });
}

std::optional<QString> EncryptedFilePersistence::writeSealedLedger(const std::shared_ptr<Shared> &shared,
                                                                   const Encoder &encode,
                                                                   const QStringList &targets,
                                                                   const QString &cloudPath)
{
    std::optional<QByteArray> plaintext;
    try {
        plaintext = encode();
    } catch (const std::exception &e) {
        return QStringLiteral("the ledger holds a value that cannot be stored (%1)")
            .arg(QString::fromUtf8(e.what()));
    }
    if (!plaintext)
        return QStringLiteral("the ledger could not be prepared for writing");
    std::optional<QByteArray> key = ledgerKey(*shared->secrets, true);
    if (!key) {
        LedgerCipher::wipe(*plaintext);
        return QStringLiteral("the ledger key could not be read from the keyring");
    }
    // One sealing with one fresh nonce for every target, in the plaintext's
    // own buffer: the ciphertext takes the plaintext's place.
    const auto sealed = LedgerCipher::sealInPlace(*plaintext, *key);
    LedgerCipher::wipe(*key);
    if (!sealed) {
        LedgerCipher::wipe(*plaintext);
        return QStringLiteral("the ledger could not be encrypted");
    }
    const QByteArray &ciphertext = *plaintext;
    std::optional<QString> failure;
    for (const QString &target : targets) {
        if (std::optional<QString> why =
                writeAtomically(target, {sealed->nonce, ciphertext, sealed->tag}, target == cloudPath)) {
            if (!failure)
                failure = std::move(why);
            continue;
        }
        if (target != cloudPath)
            continue;
        const auto signature = signatureOf(target);
        std::lock_guard lock(shared->mutex);
        shared->ownCloudPath = target;
        shared->ownCloudWrite = signature;
    }
    return failure;
}

void EncryptedFilePersistence::writeFinished(const std::optional<QString> &failure)
{
    if (m_saveReport)
        m_saveReport(failure);
}

void EncryptedFilePersistence::waitForQueuedSaves()
{
    m_saveQueue->waitForQueued();
}

void EncryptedFilePersistence::deliverSaveReports()
{
    // Each ended write posted its report to this object; those are the only
    // calls delivered here.
    if (thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

int EncryptedFilePersistence::queuedSaveCount() const
{
    return m_saveQueue->pendingCount();
}

void EncryptedFilePersistence::deleteAllData()
{
    deleteLedgerFiles();
    deleteLedgerKey();
}

std::optional<QString> EncryptedFilePersistence::deleteLedgerFiles()
{
    // A write still queued would bring back the file (and a new key).
    waitForQueuedSaves();
    QStringList paths;
    const QString cloud = cloudLedgerURL();
    if (!cloud.isEmpty())
        paths << cloud << cloud + replacedLedgerSuffix;
    paths << localLedgerURL() << localLedgerURL() + replacedLedgerSuffix;
    for (const QString &path : std::as_const(paths)) {
        QFile file(path);
        if (!file.exists())
            continue;
        if (!file.remove())
            return QStringLiteral("%1 could not be removed (%2)").arg(path, file.errorString());
    }
    return std::nullopt;
}

bool EncryptedFilePersistence::deleteLedgerKey()
{
    const bool removed = m_shared->secrets->remove(ledgerKeyAccount);
    endLocalCopyInUse();
    Preferences::set(syncEnabledKey, false);
    return removed;
}

bool EncryptedFilePersistence::keepLedgerCopy()
{
    waitForQueuedSaves();
    const QString path = activeLedgerURL();
    const BoundedFile::Result source = BoundedFile::read(path, BoundedFile::Kind::Ledger);
    // No file, or an empty one, holds nothing worth keeping.
    if (source.refusal == BoundedFile::Refusal::Missing || source.refusal == BoundedFile::Refusal::Empty)
        return true;
    if (!source.ok())
        return false;
    // Written whole or not at all, so an earlier copy survives a failed write.
    return !writeAtomically(path + replacedLedgerSuffix, source.bytes, path == cloudLedgerURL());
}

// ---------------------------------------------------------------------------
// The two copies after the sync folder was away

QString EncryptedFilePersistence::ledgerStamp(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // A write replaces the file: a new place on the disk, a new time.
    return QStringLiteral("%1 %2 %3")
        .arg(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec)
        .arg(qulonglong(st.st_ino))
        .arg(qint64(st.st_size));
}

std::optional<QDateTime> EncryptedFilePersistence::stampTime(const QString &stamp)
{
    bool ok = false;
    const qint64 ns = QStringView(stamp).left(stamp.indexOf(QLatin1Char(' '))).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ns / 1000000, QTimeZone::utc());
}

LedgerCopies EncryptedFilePersistence::readBothCopies()
{
    waitForQueuedSaves();
    LedgerCopies copies;
    std::optional<QByteArray> key = ledgerKey(*m_shared->secrets, false);
    const auto open = [&key](const QString &path) -> std::optional<QByteArray> {
        const auto sealed = readWhole(path);
        if (!key || !sealed || sealed->size() < LedgerCipher::overhead)
            return std::nullopt;
        return LedgerCipher::open(*sealed, *key);
    };
    const QString local = localLedgerURL();
    copies.localStamp = ledgerStamp(local);
    copies.local = open(local);
    const QString cloud = cloudLedgerURL();
    if (!cloud.isEmpty()) {
        copies.syncedStamp = ledgerStamp(cloud);
        copies.syncedThere = !copies.syncedStamp.isEmpty();
        copies.syncedIsOwnWrite = cloudFileIsOwnWrite(cloud);
        copies.synced = open(cloud);
    }
    if (key)
        LedgerCipher::wipe(*key);
    return copies;
}

void EncryptedFilePersistence::saveToSyncedLocation(const AppData &data, WriteDone done)
{
    const QString cloud = cloudLedgerURL();
    if (cloud.isEmpty()) {
        if (done)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done] { done(QStringLiteral("the sync folder is not available")); }, Qt::QueuedConnection);
        return;
    }
    QPointer<EncryptedFilePersistence> self(this);
    submitWrite(ledgerEncoder(data), {cloud},
                [self, done = std::move(done)](const std::optional<QString> &failure) {
                    if (self && !failure)
                        self->m_cloudReady = true;
                    if (done)
                        done(failure);
                });
}

void EncryptedFilePersistence::syncedCopyShown()
{
    const QString cloud = cloudLedgerURL();
    if (!cloud.isEmpty() && QFileInfo(cloud).isFile())
        m_lastLoadedCloudModDate = QFileInfo(cloud).lastModified().toUTC();
}

void EncryptedFilePersistence::keepSyncedCopyAs(const QString &path, WriteDone done)
{
    const QString cloud = cloudLedgerURL();
    {
        // A job of its own: no later save may take its place in the queue.
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->jobs;
    }
    m_saveQueue->submit([cloud, path, done = std::move(done)] {
        std::optional<QString> failure;
        const BoundedFile::Result source = BoundedFile::read(cloud, BoundedFile::Kind::Ledger);
        if (cloud.isEmpty() || !source.ok())
            failure = QStringLiteral("the sync folder's copy %1 could not be read")
                          .arg(QDir::toNativeSeparators(cloud));
        else
            failure = writeAtomically(path, source.bytes);
        if (done)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done, failure] { done(failure); }, Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------------------
// Backups

QByteArray EncryptedFilePersistence::deriveBackupKey(const QString &password)
{
    static_assert(sizeof(backupTag) == 21, "the backup tag is 20 ASCII characters");
    const QByteArray tag(backupTag, 20);
    QByteArray secret = password.toUtf8() + tag;
    QByteArray hmacKey = LedgerCipher::sha256(secret);
    LedgerCipher::wipe(secret);
    QByteArray key = LedgerCipher::hmacChain(hmacKey, tag, backupKeyRounds);
    LedgerCipher::wipe(hmacKey);
    return key;
}

std::optional<QByteArray> EncryptedFilePersistence::exportBackup(const QString &password,
                                                                 const std::optional<QByteArray> &credentials)
{
    // The store saves right before it exports: take the ledger of that save.
    waitForQueuedSaves();
    const auto ledger = load();
    if (!ledger)
        return std::nullopt;
    QByteArray json;
    try {
        json = BackupBundle{*ledger, credentials}.encode();
    } catch (const std::exception &) {
        return std::nullopt;
    }
    QByteArray key = deriveBackupKey(password);
    std::optional<QByteArray> sealed;
    if (key.size() == LedgerCipher::keyLength)
        sealed = LedgerCipher::seal(json, key);
    LedgerCipher::wipe(key);
    LedgerCipher::wipe(json);
    return sealed;
}

std::optional<EncryptedFilePersistence::ImportedBackup>
EncryptedFilePersistence::importBackup(const QByteArray &bytes, const QString &password)
{
    QByteArray key = deriveBackupKey(password);
    std::optional<QByteArray> json;
    if (key.size() == LedgerCipher::keyLength && bytes.size() >= LedgerCipher::overhead)
        json = LedgerCipher::open(bytes, key);
    LedgerCipher::wipe(key);
    if (!json)
        return std::nullopt;
    std::optional<ImportedBackup> imported;
    try {
        BackupBundle bundle = BackupBundle::decode(*json);
        imported = ImportedBackup{std::move(bundle.appData), std::move(bundle.credentials)};
    } catch (const std::exception &) {
    }
    LedgerCipher::wipe(*json);
    return imported;
}

// ---------------------------------------------------------------------------
// The sync copy

bool EncryptedFilePersistence::cloudLedgerExists() const
{
    const auto documents = cloudDocumentsURL();
    if (!documents)
        return false;
    const QDir dir(*documents);
    return QFileInfo::exists(dir.filePath(ledgerFileName)) ||
           QFileInfo::exists(dir.filePath(placeholderFileName));
}

bool EncryptedFilePersistence::cloudFileIsOwnWrite(const QString &path) const
{
    const auto now = signatureOf(path);
    std::lock_guard lock(m_shared->mutex);
    return now && m_shared->ownCloudPath == path && m_shared->ownCloudWrite == now;
}

void EncryptedFilePersistence::rememberOwnCloudWrite(const QString &path)
{
    const auto signature = signatureOf(path);
    std::lock_guard lock(m_shared->mutex);
    m_shared->ownCloudPath = path;
    m_shared->ownCloudWrite = signature;
}

void EncryptedFilePersistence::setNetworkMonitorFactory(
    std::function<std::unique_ptr<NetworkMonitor>()> factory)
{
    m_networkMonitorFactory = std::move(factory);
}

void EncryptedFilePersistence::startCloudMonitoring()
{
    stopCloudMonitoring();
    if (!syncEnabled())
        return;

    m_watcher = std::make_unique<QFileSystemWatcher>();
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this,
            &EncryptedFilePersistence::watchedPathChanged);
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this,
            &EncryptedFilePersistence::watchedPathChanged);
    rearmWatch();
    // The first look at the folder comes from the event loop, like the
    // notices after it, so the caller finishes setting up first.
    m_gatheringTask = m_clock->after(Clock::Duration(0), this, [this] { cloudQueryDidFinishGathering(); });

    if (m_networkMonitorFactory) {
        m_pathMonitor = m_networkMonitorFactory();
        if (m_pathMonitor) {
            auto alive = std::make_shared<bool>(true);
            m_pathMonitorAlive = alive;
            m_pathMonitor->start([this, alive](bool available) {
                if (*alive)
                    networkAvailabilityDidChange(available);
            });
        }
    }
}

void EncryptedFilePersistence::stopCloudMonitoring()
{
    m_pendingFirstUploadTask.cancel();
    m_pendingFirstUploadTask = {};
    m_downloadRetryTask.cancel();
    m_downloadRetryTask = {};
    m_gatheringTask.cancel();
    m_gatheringTask = {};
    if (m_watcher) {
        // May be called from inside one of the watcher's own notices.
        m_watcher->disconnect(this);
        m_watcher.release()->deleteLater();
    }
    if (m_pathMonitorAlive)
        *m_pathMonitorAlive = false;
    m_pathMonitorAlive.reset();
    if (m_pathMonitor) {
        // Likewise for the monitor, which may be reporting right now.
        std::shared_ptr<NetworkMonitor> old(std::move(m_pathMonitor));
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [old] {}, Qt::QueuedConnection);
    }
    m_isNetworkAvailable = false;
    m_cloudReady = false;
    m_lastLoadedCloudModDate.reset();
    m_recheckAfterOwnWrite = false;
}

void EncryptedFilePersistence::rearmWatch()
{
    if (!m_watcher)
        return;
    const auto documents = cloudDocumentsURL();
    if (!documents)
        return;
    // An atomic replace drops the watch on the file; the folder watch
    // catches it and the file is watched again here.
    if (!m_watcher->directories().contains(*documents))
        m_watcher->addPath(*documents);
    const QString file = QDir(*documents).filePath(ledgerFileName);
    if (QFileInfo::exists(file) && !m_watcher->files().contains(file))
        m_watcher->addPath(file);
}

void EncryptedFilePersistence::watchedPathChanged()
{
    rearmWatch();
    checkCloudLedger();
}

bool EncryptedFilePersistence::cloudQueryHasResult() const
{
    if (!m_watcher)
        return false;
    const QString cloud = cloudLedgerURL();
    return !cloud.isEmpty() && QFileInfo(cloud).isFile();
}

void EncryptedFilePersistence::requestCloudDownload()
{
    // A sync folder has nothing to download on request: the sync tool brings
    // the file, and the watch must be ready to see it arrive.
    rearmWatch();
}

void EncryptedFilePersistence::cloudQueryDidFinishGathering()
{
    m_gatheringTask = {};
    const bool found = cloudQueryHasResult();
    const bool exists = cloudLedgerExists();
    if (!found && !exists) {
        requestCloudDownload();
        m_downloadRetryTask = m_clock->after(downloadRetryDelay, this, [this] { downloadRetryCheck(); });
        m_pendingFirstUploadTask = m_clock->after(firstUploadDelay, this, [this] { firstUploadCheck(); });
        return;
    }
    m_pendingFirstUploadTask.cancel();
    m_pendingFirstUploadTask = {};
    onReadyForFirstUpload = nullptr;
    checkCloudLedger();
}

void EncryptedFilePersistence::downloadRetryCheck()
{
    m_downloadRetryTask = {};
    if (m_pendingFirstUploadTask.isActive())
        requestCloudDownload();
}

void EncryptedFilePersistence::firstUploadCheck()
{
    m_pendingFirstUploadTask = {};
    if (!m_isNetworkAvailable || cloudQueryHasResult() || cloudLedgerExists())
        return;
    m_cloudReady = true;
    auto ready = std::move(onReadyForFirstUpload);
    onReadyForFirstUpload = nullptr;
    if (ready)
        ready();
}

void EncryptedFilePersistence::checkCloudLedger()
{
    m_pendingFirstUploadTask.cancel();
    m_pendingFirstUploadTask = {};
    const QString cloud = cloudLedgerURL();
    if (cloud.isEmpty())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->cloudWritesInFlight > 0) {
            // Our own write is under way: look again once it is done, when
            // its result can be recognised.
            m_recheckAfterOwnWrite = true;
            return;
        }
    }
    const QFileInfo info(cloud);
    if (!info.isFile() || !info.isReadable()) {
        requestCloudDownload();
        return;
    }
    const QDateTime modified = info.lastModified().toUTC();
    if (cloudFileIsOwnWrite(cloud)) {
        // What we wrote ourselves is what the store already holds.
        m_lastLoadedCloudModDate = modified;
        return;
    }
    if (m_lastLoadedCloudModDate && *m_lastLoadedCloudModDate == modified)
        return;
    m_lastLoadedCloudModDate = modified;
    if (onCloudFileChanged)
        onCloudFileChanged();
}

void EncryptedFilePersistence::cloudWriteFinished()
{
    if (!m_recheckAfterOwnWrite || !m_watcher)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->cloudWritesInFlight > 0)
            return;
    }
    m_recheckAfterOwnWrite = false;
    checkCloudLedger();
}

void EncryptedFilePersistence::networkAvailabilityDidChange(bool available)
{
    const bool previous = m_isNetworkAvailable;
    m_isNetworkAvailable = available;
    if (onNetworkChanged)
        onNetworkChanged(available);
    if (!previous && available) {
        m_lastLoadedCloudModDate.reset();
        startCloudDownloadIfNeeded();
    }
}

void EncryptedFilePersistence::startCloudDownloadIfNeeded()
{
    if (!syncEnabled())
        return;
    const QString cloud = cloudLedgerURL();
    if (cloud.isEmpty())
        return;
    if (QFileInfo(cloud).isFile()) {
        if (onCloudFileChanged)
            onCloudFileChanged();
        return;
    }
    requestCloudDownload();
}

bool EncryptedFilePersistence::seedCloudCopyFromLocal()
{
    const QString cloud = cloudLedgerURL();
    if (cloud.isEmpty())
        return false;
    // An existing copy, even one not yet downloaded, is never overwritten.
    if (cloudLedgerExists())
        return true;
    // Copy the ledger of the last save, not one a queued write is replacing.
    waitForQueuedSaves();
    const auto bytes = readWhole(localLedgerURL());
    if (!bytes)
        return false;
    if (writeAtomically(cloud, *bytes, true))
        return false;
    rememberOwnCloudWrite(cloud);
    return true;
}

bool EncryptedFilePersistence::copyCloudLedgerToLocal()
{
    const QString cloud = cloudLedgerURL();
    if (cloud.isEmpty())
        return false;
    if (!QFileInfo(cloud).isFile())
        return true;
    waitForQueuedSaves();
    const auto bytes = readWhole(cloud);
    if (!bytes || bytes->size() < LedgerCipher::overhead)
        return false;
    // Only a copy that opens with our key and decodes may replace the local
    // ledger: a damaged copy, or one sealed elsewhere, would lose it.
    std::optional<QByteArray> key = ledgerKey(*m_shared->secrets, false);
    if (!key)
        return false;
    std::optional<QByteArray> plaintext = LedgerCipher::open(*bytes, *key);
    LedgerCipher::wipe(*key);
    const bool opens = plaintext && decodeLedger(*plaintext).has_value();
    if (plaintext)
        LedgerCipher::wipe(*plaintext);
    if (!opens)
        return false;
    const QString local = localLedgerURL();
    if (const auto replaced = readWhole(local)) {
        if (writeAtomically(local + replacedLedgerSuffix, *replaced))
            return false;
    }
    // The local file is replaced in one step, so a failed copy keeps it.
    return !writeAtomically(local, *bytes);
}

} // namespace kestova
