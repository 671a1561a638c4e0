// The store's two repeating tasks: the idle analysis and the import watchdog.
#include "kestova/store/DataStore.h"

#include "kestova/model/LedgerDate.h"

#include <QPointer>

#include <coroutine>
#include <memory>
#include <utility>

namespace kestova {

namespace {

constexpr Clock::Duration idlePeriod = std::chrono::seconds(30);
constexpr Clock::Duration watchdogPeriod = std::chrono::seconds(20);
constexpr qint64 idleAfterMs = 120'000;
constexpr qint64 stallAfterMs = 60'000;

// Resumes a loop that slept, or, when its wake-up is dropped unrun (the
// store went first, or the application ended with the wake-up pending),
// ends the loop's frame: nobody awaits a loop, so nothing else would, and
// the frame would stay allocated, unreachable, to the end of the process.
class LoopWakeUp {
public:
    explicit LoopWakeUp(std::coroutine_handle<> loop) : m_loop(loop) {}
    LoopWakeUp(const LoopWakeUp &) = delete;
    LoopWakeUp &operator=(const LoopWakeUp &) = delete;
    ~LoopWakeUp()
    {
        if (m_loop)
            m_loop.destroy();
    }
    void resume() { std::exchange(m_loop, {}).resume(); }

private:
    std::coroutine_handle<> m_loop;
};

// A loop's sleep on the store's clock, for as long as the store lives.
struct LoopSleep {
    Clock &clock;
    Clock::Duration delay;
    QObject *store;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> loop)
    {
        auto wakeUp = std::make_shared<LoopWakeUp>(loop);
        clock.after(delay, store, [wakeUp] { wakeUp->resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

void DataStore::startBackgroundLoops()
{
    startIdleAnalysisLoop();
    startImportWatchdog();
}

void DataStore::startIdleAnalysisLoop()
{
    restartBackgroundTask(m_idleAnalysisTask, &DataStore::idleAnalysisLoop);
}

void DataStore::startImportWatchdog()
{
    restartBackgroundTask(m_importWatchdogTask, &DataStore::importWatchdogLoop);
}

void DataStore::restartBackgroundTask(Clock::Handle &task, LoopBody loop)
{
    task.cancel();
    auto cancelled = std::make_shared<bool>(false);
    task = Clock::Handle(cancelled);
    // Runs up to its first sleep and goes on from the clock.
    (this->*loop)(std::move(cancelled));
}

QCoro::Task<> DataStore::idleAnalysisLoop(std::shared_ptr<bool> cancelled)
{
    // Cancellation is checked around every sleep; the destructor cancels, so
    // after a check the store is known to exist.
    Clock &clock = m_clock;
    while (!*cancelled) {
        co_await LoopSleep{clock, idlePeriod, this};
        if (*cancelled)
            co_return;
        co_await runIdleAnalysisIfDue();
    }
}

QCoro::Task<> DataStore::importWatchdogLoop(std::shared_ptr<bool> cancelled)
{
    Clock &clock = m_clock;
    while (!*cancelled) {
        co_await LoopSleep{clock, watchdogPeriod, this};
        if (*cancelled)
            co_return;
        markStalledImports();
        co_await retryFailedScans();
    }
}

QCoro::Task<> DataStore::runIdleAnalysisIfDue()
{
    // Not on this computer's copy while it stands in for the sync folder's.
    if (!m_loggedIn || m_syncFolderAway)
        co_return;
    const QDateTime now = m_clock.now();
    // At most one idle analysis per day of the user's own calendar.
    if (m_data.lastAnalysisDate &&
        fromTimeStamp(*m_data.lastAnalysisDate).toLocalTime().date() == now.toLocalTime().date())
        co_return;
    if (m_lastActivityDate.msecsTo(now) < idleAfterMs)
        co_return;
    // Busy after all (an import, a refine, an open sheet): the next tick
    // looks again.
    if (m_refineRunning || userBusy())
        co_return;
    QPointer<DataStore> self(this);
    QCoro::Task<QList<ReceiptChange>> refining = runRefine(true);
    const QList<ReceiptChange> changes = co_await std::move(refining);
    if (!self)
        co_return;
    recordAnalysisRun(changes);
}

void DataStore::markStalledImports()
{
    QList<qsizetype> stalled;
    for (qsizetype i = 0; i < m_data.imports.size(); ++i) {
        // A row a live run or re-scan holds is still being read, however long
        // that takes; failing it would let the retry sweep read it twice.
        if (m_data.imports[i].status == ImportRecord::parsingStatus &&
            !m_ownedImports.contains(m_data.imports[i].id))
            stalled.append(i);
    }
    if (stalled.isEmpty())
        return;
    // One progress time for the whole queue: any reading that moved keeps
    // every row alive.
    if (m_lastImportProgressAt.msecsTo(m_clock.now()) <= stallAfterMs)
        return;
    if (!mutateData([&](AppData &data) {
            for (qsizetype i : std::as_const(stalled)) {
                data.imports[i].status = ImportRecord::scanFailedStatus;
                data.imports[i].retryCount += 1;
            }
        }))
        return;
    saveNow();
    showToast(stalled.size() == 1 ? QStringLiteral("A receipt stalled \u2014 tap the retry icon to rescan it")
                                  : QString::number(stalled.size()) +
                                        QStringLiteral(" receipts stalled \u2014 tap retry to rescan them"),
              ToastKind::failure);
}

} // namespace kestova
