// The shared ways every change reaches the disk, and the one-message toast.
#include "kestova/store/DataStore.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/services/PersistenceService.h"

namespace kestova {

void DataStore::saveNow()
{
    // Until the start-up load is resolved the file may hold a ledger we could
    // not read; saving the empty one over it would lose it.
    if (m_loadResolved)
        m_persistence->save(m_data);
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

const Metrics &DataStore::metrics()
{
    if (!m_cachedMetrics)
        m_cachedMetrics = std::make_unique<Metrics>(m_data, m_selectedMonth);
    return *m_cachedMetrics;
}

void DataStore::showToast(const QString &message)
{
    setToast(message);
    // A cancelled clearing never clears, so the newest toast keeps its full time.
    m_toastTask.cancel();
    m_toastTask = m_clock.after(toastLifetime, this, [this] { setToast(std::nullopt); });
}

} // namespace kestova
