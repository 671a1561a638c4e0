// The shared ways every change reaches the disk, and the one-message toast.
#include "kestova/store/DataStore.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/LedgerFileAccess.h"

#include <QPointer>
#include <QTimeZone>

#include <algorithm>

namespace kestova {

void DataStore::saveNow()
{
    // Until the start-up load is resolved the file may hold a ledger we could
    // not read; saving the empty one over it would lose it.
    if (!m_loadResolved)
        return;
    noteSyncFolder();
    m_persistence->save(m_snapshots.take(m_data));
}

QCoro::Task<bool> DataStore::saveNowAndWait()
{
    if (!m_loadResolved)
        co_return false;
    noteSyncFolder();
    const std::optional<QString> failure = co_await m_persistence->saveAndWait(m_snapshots.take(m_data));
    co_return !failure.has_value();
}

void DataStore::scheduleCommit(Clock::Duration delay)
{
    m_pendingCommit.cancel();
    // The ledger saved is the one at the moment the timer fires, so a burst
    // of changes ends in one write of its last state.
    m_pendingCommit = m_clock.after(delay, this, [this] {
        m_pendingCommit = {};
        saveNow();
    });
}

void DataStore::scheduleInsightRefresh(Clock::Duration delay)
{
    m_pendingInsightRefresh.cancel();
    m_pendingInsightRefresh = m_clock.after(delay, this, [this] {
        m_pendingInsightRefresh = {};
        runIdleAnalysis();
    });
}

void DataStore::flushPendingCommit()
{
    if (!m_pendingCommit.isActive())
        return;
    m_pendingCommit.cancel();
    m_pendingCommit = {};
    saveNow();
}

void DataStore::finishSaves()
{
    flushPendingCommit();
    if (!m_fileAccess)
        return;
    m_fileAccess->waitForQueuedSaves();
    m_fileAccess->deliverSaveReports();
}

QCoro::Task<bool> DataStore::retrySave()
{
    QPointer<DataStore> self(this);
    m_pendingCommit.cancel();
    m_pendingCommit = {};
    const bool saved = co_await saveNowAndWait();
    if (!self)
        co_return false;
    // The save report came before this resumes: saveError() is this write's.
    if (saved)
        showToast(savedAgainToast);
    else if (m_saveError)
        showToast(QStringLiteral("Still not saved \u2014 ") + *m_saveError + u'.', ToastKind::failure);
    co_return saved;
}

void DataStore::confirmEdit(const QString &done)
{
    if (m_saveError)
        showToast(done + notSavedYetSuffix, ToastKind::failure);
    else
        showToast(done);
}

namespace {

// From `now` to the next midnight of the user's day.
Clock::Duration untilLocalMidnight(const QDateTime &now)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime midnight(now.toTimeZone(zone).date().addDays(1), QTime(0, 0), zone);
    return Clock::Duration(std::max<qint64>(1, now.msecsTo(midnight)));
}

} // namespace

const Metrics &DataStore::metrics()
{
    if (!m_cachedMetrics) {
        const QDateTime now = m_clock.now();
        if (!m_monthColumn.isBuilt())
            m_monthColumn.build(m_data.txns);
        m_cachedMetrics = std::make_unique<Metrics>(m_data, m_selectedMonth, now, QTimeZone::systemTimeZone(),
                                                    &m_monthColumn);
        // The figures count days until each renewal: a window left open
        // overnight must not keep yesterday's countdown.
        m_metricsExpiry.cancel();
        m_metricsExpiry = m_clock.after(untilLocalMidnight(now), this, [this] { dropMetrics(); });
    }
    return *m_cachedMetrics;
}

const QList<Insight> &DataStore::insights()
{
    const Metrics &figures = metrics();
    if (!m_cachedInsights)
        m_cachedInsights = Insight::generate(figures);
    return *m_cachedInsights;
}

void DataStore::dropMetrics()
{
    m_cachedMetrics.reset();
    m_cachedInsights.reset();
    m_metricsExpiry.cancel();
    m_metricsExpiry = {};
    emit metricsChanged();
}

void DataStore::showToast(const QString &message, ToastKind kind)
{
    m_toastKind = kind;
    setToast(message);
    // A cancelled clearing never clears, so the newest toast keeps its full time.
    m_toastTask.cancel();
    m_toastTask = m_clock.after(toastLifetime, this, [this] { setToast(std::nullopt); });
}

} // namespace kestova
