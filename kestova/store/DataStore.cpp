#include "kestova/store/DataStore.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/recognition/OCRService.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/GraduationLearning.h"
#include "kestova/store/LedgerFileAccess.h"

#include <QSettings>

namespace kestova {

namespace {

// The file side of the persistence: offered by persistences that implement
// it themselves (test doubles do).
std::shared_ptr<LedgerFileAccess> fileAccessOf(const std::shared_ptr<PersistenceService> &persistence)
{
    if (auto *access = dynamic_cast<LedgerFileAccess *>(persistence.get()))
        return std::shared_ptr<LedgerFileAccess>(persistence, access);
    return nullptr;
}

} // namespace

DataStore::DataStore(std::shared_ptr<PersistenceService> persistence, std::shared_ptr<AuthService> auth,
                     std::shared_ptr<OCRService> ocr, QObject *parent, Clock *clock)
    : QObject(parent), m_persistence(std::move(persistence)), m_auth(std::move(auth)), m_ocr(std::move(ocr)),
      m_clock(clock ? *clock : Clock::shared())
{
    Q_ASSERT(m_persistence && m_auth && m_ocr);
    m_fileAccess = fileAccessOf(m_persistence);
    m_learning = std::make_shared<GraduationLearning>();
    const QDateTime now = m_clock.now();
    m_selectedMonth = monthKey(now);
    m_lastActivityDate = now;
    m_lastImportProgressAt = now;
    m_data = AppData::empty();

    const QString stored = QSettings().value(lastSectionKey).toString();
    if (const std::optional<Section> restored = fromRawValue<Section>(stored))
        m_section = *restored;

    startBackgroundLoops();

    // Started from the event loop so the constructor finishes first; a store
    // destroyed before then never starts it.
    QMetaObject::invokeMethod(
        this, [this] { startupLoad(); }, Qt::QueuedConnection);
}

DataStore::~DataStore()
{
    // The loops hold the store weakly; ending them here keeps them from
    // ticking on for nothing.
    m_idleAnalysisTask.cancel();
    m_importWatchdogTask.cancel();
    m_pendingCommit.cancel();
    m_pendingInsightRefresh.cancel();
    m_toastTask.cancel();
    m_metricsExpiry.cancel();
}

bool DataStore::syncEnabled()
{
    return QSettings().value(syncEnabledKey, false).toBool();
}

void DataStore::setSyncEnabled(bool on)
{
    QSettings().setValue(syncEnabledKey, on);
}

void DataStore::setCorrectionLearning(std::shared_ptr<CorrectionLearning> learning)
{
    m_learning = learning ? std::move(learning) : std::make_shared<GraduationLearning>();
}

QString DataStore::currentMonth() const
{
    return monthKey(m_clock.now());
}

void DataStore::dataWritten()
{
    dropMetrics();
    emit dataChanged();
}

bool DataStore::isImporting() const
{
    if (isRefining() || m_isAutoRetrying)
        return true;
    static const QString parsing = QStringLiteral("Parsing\u2026");
    for (const ImportRecord &row : m_data.imports) {
        if (row.status == parsing)
            return true;
    }
    return false;
}

void DataStore::setData(AppData data)
{
    m_data = std::move(data);
    dataWritten();
}

void DataStore::setLoggedIn(bool value)
{
    m_loggedIn = value;
    // Sign-out stops the loops; the next sign-in brings them back.
    if (value && !m_idleAnalysisTask.isActive())
        startIdleAnalysisLoop();
    if (value && !m_importWatchdogTask.isActive())
        startImportWatchdog();
    emit loggedInChanged();
}

void DataStore::setSection(Section value)
{
    m_section = value;
    emit sectionChanged();
}

void DataStore::setRevenueTab(RevenueTab value)
{
    m_revenueTab = value;
    emit revenueTabChanged();
}

void DataStore::setTxFilter(TxFilter value)
{
    m_txFilter = value;
    emit txFilterChanged();
}

void DataStore::setTxSearch(const QString &value)
{
    m_txSearch = value;
    emit txSearchChanged();
}

void DataStore::setSheet(std::optional<AppSheet> value)
{
    m_sheet = std::move(value);
    emit sheetChanged();
}

void DataStore::setToast(std::optional<QString> value)
{
    m_toast = std::move(value);
    emit toastChanged();
}

void DataStore::setRefineTotal(int value)
{
    m_refineTotal = value;
    emit refineTotalChanged();
}

void DataStore::setRefineDone(int value)
{
    m_refineDone = value;
    emit refineDoneChanged();
}

void DataStore::setRefiningTxIds(QSet<QString> value)
{
    m_refiningTxIds = std::move(value);
    emit refiningTxIdsChanged();
}

void DataStore::setLastSyncDate(std::optional<QDateTime> value)
{
    m_lastSyncDate = std::move(value);
    emit lastSyncDateChanged();
}

void DataStore::setLastAnalysisDate(std::optional<QDateTime> value)
{
    m_lastAnalysisDate = std::move(value);
    emit lastAnalysisDateChanged();
}

void DataStore::setNetworkAvailable(bool value)
{
    m_networkAvailable = value;
    emit networkAvailableChanged();
}

void DataStore::setPendingCloudRestore(bool value)
{
    m_pendingCloudRestore = value;
    emit pendingCloudRestoreChanged();
}

void DataStore::setSelectedMonth(const QString &value)
{
    m_selectedMonth = value;
    dropMetrics();
    emit selectedMonthChanged();
}

void DataStore::setIsAutoRetrying(bool value)
{
    m_isAutoRetrying = value;
    emit isAutoRetryingChanged();
}

} // namespace kestova
