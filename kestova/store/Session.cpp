// Signing out, backups, resetting the data and deleting the workspace.
#include "kestova/store/DataStore.h"

#include "kestova/services/AuthService.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/LedgerFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace kestova {

std::optional<QString> DataStore::receiptsFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString folder = base + QStringLiteral("/Kestova/Receipts");
    QDir().mkpath(folder);
    if (!QFileInfo::exists(folder))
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

void DataStore::removeStoredReceipt(const std::optional<QString> &path)
{
    // Paths come from the ledger, which may come from a backup or the synced
    // copy: only our own receipt copies are ever deleted. Failures are ignored.
    if (path && isInsideReceiptsFolder(*path))
        QFile::remove(*path);
}

void DataStore::signOut()
{
    flushPendingCommit();
    m_idleAnalysisTask.cancel();
    m_idleAnalysisTask = {};
    m_importWatchdogTask.cancel();
    m_importWatchdogTask = {};
    m_lastActivityDate = m_clock.now();
    QSettings().remove(lastSectionKey);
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
    if (!bundle) {
        showToast(QStringLiteral("Import failed \u2014 wrong password or corrupt file."));
        return false;
    }
    setData(std::move(bundle->ledger));
    if (bundle->credentials) {
        try {
            m_auth->saveCredentialsData(*bundle->credentials);
        } catch (const std::exception &) {
            // The ledger is restored all the same; the account stays as it was.
        }
    }
    // The user chose this ledger: it replaces whatever could not be read at
    // start-up, so it is saved rather than held only in memory.
    resolveLoad();
    saveNow();
    return true;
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

void DataStore::resetData()
{
    for (const ImportRecord &row : std::as_const(m_data.imports))
        removeStoredReceipt(row.storedPath);
    if (!mutateData([](AppData &data) {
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
        }))
        return;
    saveNow();
    if (m_fileAccess)
        m_fileAccess->saveToAllLocations(m_data);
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

void DataStore::deleteAccount()
{
    // Nothing scheduled may write a ledger, or make a key, after the wipe.
    m_idleAnalysisTask.cancel();
    m_idleAnalysisTask = {};
    m_importWatchdogTask.cancel();
    m_importWatchdogTask = {};
    m_pendingCommit.cancel();
    m_pendingCommit = {};
    m_pendingInsightRefresh.cancel();
    m_pendingInsightRefresh = {};
    if (m_fileAccess)
        m_fileAccess->stopCloudMonitoring();
    for (const ImportRecord &row : std::as_const(m_data.imports))
        removeStoredReceipt(row.storedPath);
    m_auth->deleteAllKeychainItems();
    if (m_fileAccess)
        m_fileAccess->deleteAllData();
    setData(AppData::empty());
    setLastAnalysisDate(std::nullopt);
    setLastSyncDate(std::nullopt);
    setLoggedIn(false);
}

} // namespace kestova
