// Signing out, backups, resetting the data and deleting the workspace.
#include "kestova/store/DataStore.h"

#include "kestova/import/ReceiptReader.h"
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/services/Preferences.h"
#include "kestova/store/LedgerFileAccess.h"

#include "nelka/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kestova {

std::optional<QString> DataStore::receiptsFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString folder = base + QStringLiteral("/Kestova/Receipts");
    // Pictures of the user's receipts: for the user's eyes alone.
    if (!nelka::PrivateFiles::makeFolder(folder).isEmpty())
        return std::nullopt;
    return folder;
}

bool DataStore::isInsideReceiptsFolder(const QString &path)
{
    const std::optional<QString> folder = receiptsFolder();
    if (!folder || path.isEmpty())
        return false;
    // Resolved through "..", and through links, which may not lead out.
    const QString root = QFileInfo(*folder).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !resolved.isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

std::optional<QString> DataStore::storedPathRefusal(const QString &path)
{
    if (isInsideReceiptsFolder(path))
        return std::nullopt;
    const std::optional<QString> folder = receiptsFolder();
    if (!folder)
        return ReceiptReader::noCopyReason;
    // Nothing there: a copy removed since is no other place, as long as its
    // name, "." and ".." taken as written, lies in the folder.
    const QFileInfo info(path);
    if (path.isEmpty() || info.exists() || info.isSymLink())
        return outsideReceiptsReason;
    const QString name = QDir::cleanPath(info.absoluteFilePath());
    for (const QString &root : {QDir::cleanPath(*folder), QFileInfo(*folder).canonicalFilePath()}) {
        if (!root.isEmpty() && name.startsWith(root + QLatin1Char('/')))
            return std::nullopt;
    }
    return outsideReceiptsReason;
}

void DataStore::removeStoredReceipt(const std::optional<QString> &path)
{
    // Paths come from the ledger, which may come from a backup or the synced
    // copy: only our own receipt copies are ever deleted. Failures are ignored.
    if (path && isInsideReceiptsFolder(*path))
        QFile::remove(*path);
}

void DataStore::signOut()
{
    // A refine stops and saves what it applied, before the pending commit.
    cancelRefine();
    flushPendingCommit();
    // What the learned parser observed reaches its file before the session ends.
    NelkaGraduation::flush();
    m_idleAnalysisTask.cancel();
    m_idleAnalysisTask = {};
    m_importWatchdogTask.cancel();
    m_importWatchdogTask = {};
    m_lastActivityDate = m_clock.now();
    Preferences::remove(lastSectionKey);
    setLoggedIn(false);
    setSection(Section::overview);
}

std::optional<QByteArray> DataStore::exportBackup(const QString &password)
{
    saveNow();
    const std::optional<QByteArray> credentials = m_auth->exportCredentialsData();
    if (!m_fileAccess)
        return std::nullopt;
    return m_fileAccess->exportBackup(password, credentials);
}

bool DataStore::importBackup(const QByteArray &bytes, const QString &password)
{
    std::optional<LedgerFileAccess::BackupBundle> bundle;
    if (m_fileAccess)
        bundle = m_fileAccess->importBackup(bytes, password);
    if (!bundle)
        return restoreOpenedBackup(std::nullopt, std::nullopt, false);
    const bool kept = m_fileAccess->keepLedgerCopy();
    return restoreOpenedBackup(std::move(bundle->ledger), std::move(bundle->credentials), kept);
}

QCoro::Task<std::optional<QByteArray>> DataStore::exportBackupInBackground(QString password)
{
    saveNow();
    const std::optional<QByteArray> credentials = m_auth->exportCredentialsData();
    if (!m_fileAccess)
        co_return std::nullopt;
    // Waits for the save above, reads, encodes and seals: none of it on the GUI thread.
    QFuture<std::optional<QByteArray>> sealing =
        QtConcurrent::run([access = m_fileAccess, password, credentials] {
            return access->exportBackup(password, credentials);
        });
    const std::optional<QByteArray> sealed = co_await sealing;
    co_return sealed;
}

QCoro::Task<bool> DataStore::importBackupInBackground(QByteArray bytes, QString password)
{
    if (!m_fileAccess)
        co_return restoreOpenedBackup(std::nullopt, std::nullopt, false);
    struct Opened {
        std::optional<LedgerFileAccess::BackupBundle> bundle;
        bool kept = false;
    };
    QPointer<DataStore> self(this);
    QFuture<Opened> opening = QtConcurrent::run([access = m_fileAccess, bytes = std::move(bytes), password] {
        Opened opened;
        opened.bundle = access->importBackup(bytes, password);
        if (opened.bundle)
            opened.kept = access->keepLedgerCopy();
        return opened;
    });
    Opened opened = co_await opening;
    if (!self)
        co_return false;
    if (!opened.bundle)
        co_return restoreOpenedBackup(std::nullopt, std::nullopt, false);
    co_return restoreOpenedBackup(std::move(opened.bundle->ledger), std::move(opened.bundle->credentials),
                                  opened.kept);
}

bool DataStore::restoreOpenedBackup(std::optional<AppData> ledger, std::optional<QByteArray> credentials,
                                    bool ledgerKept)
{
    if (!ledger) {
        showToast(importFailedToast, ToastKind::failure);
        return false;
    }
    // The restore replaces the ledger on disk: without the copy of the one
    // there now, a wrong backup would be the only ledger left.
    if (!ledgerKept) {
        showToast(ledgerNotKeptToast, ToastKind::failure);
        return false;
    }
    setData(std::move(*ledger));
    if (credentials) {
        try {
            m_auth->saveCredentialsData(*credentials);
        } catch (const std::exception &) {
            // The ledger is restored all the same; the account stays as it was.
        }
    }
    // The user chose this ledger: it replaces whatever could not be read at
    // start-up, so it is saved rather than held only in memory.
    resolveLoad();
    if (m_fileAccess)
        writeRestoredLedger();
    else
        saveNow();
    return true;
}

QCoro::Task<> DataStore::writeRestoredLedger()
{
    QPointer<DataStore> self(this);
    const std::shared_ptr<LedgerFileAccess> files = m_fileAccess;
    // Into the very file the ledger is read from: with sync on that is the
    // synced copy, even before its watch declared it ready; with sync off it
    // is the local file, never the sync folder. A failure is told by the
    // save report.
    const QString place = ledgerPlace();
    const QString path = files->activeLedgerPath();
    const std::optional<QString> failure = co_await files->writeToActiveLedger(m_data);
    if (!self || failure)
        co_return;
    showToast(QStringLiteral("Backup restored \u2014 your ledger is now %1 (%2).")
                  .arg(place, QDir::toNativeSeparators(path)));
}

std::optional<double> DataStore::recentParserAccuracy() const
{
    const QList<ParserAccuracySample> &all = m_data.parserAccuracy;
    const qsizetype first = std::max<qsizetype>(0, all.size() - 30);
    if (first == all.size())
        return std::nullopt;
    qint64 presented = 0;
    qint64 corrected = 0;
    for (qsizetype i = first; i < all.size(); ++i) {
        presented += all[i].fieldsPresented;
        corrected += all[i].fieldsCorrected;
    }
    if (presented <= 0)
        return std::nullopt;
    return std::max(0.0, 1.0 - double(corrected) / double(presented));
}

namespace {

// What "Reset Data" empties; the profile, histories and learning stay.
void emptyRecordsAndBranding(AppData &data)
{
    data.txns.clear();
    data.subs.clear();
    data.budgets.clear();
    data.imports.clear();
    data.products.clear();
    data.invoices.clear();
    data.vendors.clear();
    data.pendingDuplicates.clear();
    const AppSettings defaults = AppData::empty().settings;
    AppSettings &s = data.settings;
    s.startBalance = 0;
    s.logoData.reset();
    s.logoName.clear();
    s.logoNameFont = defaults.logoNameFont;
    s.logoLoginFont = defaults.logoLoginFont;
    s.logoInvoiceFont = defaults.logoInvoiceFont;
    s.logoReportFont = defaults.logoReportFont;
    s.logoNameFontSize = defaults.logoNameFontSize;
    s.logoLoginFontSize = defaults.logoLoginFontSize;
    s.logoInvoiceFontSize = defaults.logoInvoiceFontSize;
    s.logoReportFontSize = defaults.logoReportFontSize;
}

} // namespace

QCoro::Task<bool> DataStore::resetData()
{
    if (!acceptsEdits())
        co_return false;
    QPointer<DataStore> self(this);
    // The emptied ledger goes to disk before anything is deleted: a reset
    // whose write fails leaves the ledger and the receipt copies as they were.
    if (m_fileAccess) {
        AppData emptied = m_data;
        emptyRecordsAndBranding(emptied);
        QCoro::Task<std::optional<QString>> writing = m_fileAccess->writeToAllLocations(std::move(emptied));
        const std::optional<QString> failure = co_await writing;
        if (!self)
            co_return false;
        if (failure) {
            showToast(QStringLiteral("Reset failed \u2014 ") + *failure +
                          QStringLiteral(". Nothing was changed."),
                      ToastKind::failure);
            co_return false;
        }
    }
    QList<std::optional<QString>> receipts;
    for (const ImportRecord &row : std::as_const(m_data.imports))
        receipts.append(row.storedPath);
    if (!mutateData(emptyRecordsAndBranding))
        co_return false;
    saveNow();
    for (const std::optional<QString> &path : std::as_const(receipts))
        removeStoredReceipt(path);
    co_return true;
}

bool DataStore::startNewWorkspace(const AppSettings &settings)
{
    if (!mutateData([&](AppData &data) {
            data = AppData::empty();
            data.settings = settings;
        }))
        return false;
    saveNow();
    return true;
}

std::optional<QString> DataStore::deleteAccount()
{
    // Whatever is deleted must be deleted from a keyring that answers: one
    // that is locked would keep the account while the ledger goes.
    if (!m_auth->keyringReachable()) {
        const QString why = QStringLiteral("Nothing was deleted \u2014 your keyring can't be reached. Unlock "
                                           "it (or start it) and try again.");
        showToast(why, ToastKind::failure);
        return why;
    }
    // Nothing scheduled may write a ledger, or make a key, after the wipe.
    m_pendingCommit.cancel();
    m_pendingCommit = {};
    m_pendingInsightRefresh.cancel();
    m_pendingInsightRefresh = {};
    if (m_fileAccess)
        m_fileAccess->stopCloudMonitoring();

    const auto stop = [this](const QString &what) -> std::optional<QString> {
        const QString why = QStringLiteral("Kestova was not reset \u2014 ") + what +
                            QStringLiteral(". You are still signed in; try again.");
        // Still signed in, so the sync copy stays watched.
        if (m_fileAccess && syncEnabled())
            startCloudMonitoring();
        showToast(why, ToastKind::failure);
        return why;
    };

    if (m_fileAccess) {
        if (const std::optional<QString> failure = m_fileAccess->deleteLedgerFiles())
            return stop(*failure);
    }
    for (const ImportRecord &row : std::as_const(m_data.imports)) {
        // Only our own copies, and a copy already gone is no failure.
        if (!row.storedPath || !isInsideReceiptsFolder(*row.storedPath))
            continue;
        QFile copy(*row.storedPath);
        if (!copy.remove())
            return stop(QStringLiteral("the receipt copy %1 could not be removed (%2)")
                            .arg(*row.storedPath, copy.errorString()));
    }
    if (m_fileAccess && !m_fileAccess->deleteLedgerKey())
        return stop(QStringLiteral("the ledger key could not be removed from the keyring"));
    try {
        m_auth->deleteAllKeychainItems();
    } catch (const std::exception &e) {
        return stop(QStringLiteral("the account could not be removed from the keyring (%1)")
                        .arg(QString::fromUtf8(e.what())));
    }

    m_idleAnalysisTask.cancel();
    m_idleAnalysisTask = {};
    m_importWatchdogTask.cancel();
    m_importWatchdogTask = {};
    setData(AppData::empty());
    setLastAnalysisDate(std::nullopt);
    setLastSyncDate(std::nullopt);
    setLoggedIn(false);
    return std::nullopt;
}

bool DataStore::writeSettings(const std::function<void(AppSettings &)> &edit)
{
    if (!mutateData([&](AppData &data) { edit(data.settings); }))
        return false;
    saveNow();
    return true;
}

} // namespace kestova
