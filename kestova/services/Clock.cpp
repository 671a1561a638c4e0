/*
 * Picks the process-wide clock and implements the real and test clocks. shared() returns the clock
 * a test installed with setShared(), else the built-in SystemClock. SystemClock hands each
 * callback to a QTimer on the target's thread. ManualClock keeps callbacks in an ordered map and
 * runs them only inside advance(). Both mark a callback's flag once it runs, so its Handle then
 * reads inactive.
 */
#include "kestova/services/Clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

namespace kestova {

namespace {
// Null means the system clock; atomic so shared() may read it from any thread.
std::atomic<Clock *> g_clockOverride{nullptr};
} // namespace

Clock &Clock::shared()
{
    static SystemClock system;
    Clock *c = g_clockOverride.load();
    return c ? *c : system;
}

void Clock::setShared(Clock *clock)
{
    g_clockOverride.store(clock);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

Clock::Handle SystemClock::after(Duration delay, QObject *context, std::function<void()> fn)
{
    auto cancelled = std::make_shared<bool>(false);
    // A null context falls back to the application object, so a QCoreApplication must exist by
    // then.
    QObject *target = context ? context : QCoreApplication::instance();
    const QPointer<QObject> guard(context);
    // Tells a context that was never given from one that has since been destroyed, which the
    // QPointer alone cannot.
    const bool hadContext = context != nullptr;
    // A negative delay runs as soon as possible.
    const auto ms = std::max<qint64>(0, delay.count());
    // QTimer::singleShot needs an event loop on the target's thread; invoke it
    // there so callers on worker threads schedule onto the right loop.
    QMetaObject::invokeMethod(
        target,
        [target, ms, cancelled, guard, hadContext, fn = std::move(fn)]() mutable {
            QTimer::singleShot(std::chrono::milliseconds(ms), target,
                               [cancelled, guard, hadContext, fn = std::move(fn)] {
                                   if (*cancelled || (hadContext && !guard))
                                       return;
                                   *cancelled = true;
                                   fn();
                               });
        },
        Qt::AutoConnection);
    return Handle(cancelled);
}

ManualClock::ManualClock(QDateTime start) : m_now(std::move(start)) {}

Clock::Handle ManualClock::after(Duration delay, QObject *context, std::function<void()> fn)
{
    auto cancelled = std::make_shared<bool>(false);
    const qint64 due = m_now.toMSecsSinceEpoch() + std::max<qint64>(0, delay.count());
    m_pending.emplace(std::make_pair(due, m_seq++),
                      Entry{context, context != nullptr, std::move(fn), cancelled});
    return Handle(cancelled);
}

int ManualClock::advance(Duration by)
{
    const qint64 target = m_now.toMSecsSinceEpoch() + std::max<qint64>(0, by.count());
    int ran = 0;
    while (!m_pending.empty()) {
        auto it = m_pending.begin();
        if (it->first.first > target)
            break;
        // Moved out and erased before it runs, so a callback that schedules another cannot disturb
        // this iterator.
        Entry entry = std::move(it->second);
        const qint64 due = it->first.first;
        m_pending.erase(it);
        if (*entry.cancelled || (entry.hadContext && !entry.context))
            continue;
        // now() reads the callback's due time while it runs: from 12:00, advance(500ms) runs a
        // 200ms callback at 12:00:00.200, then ends at 12:00:00.500.
        if (due > m_now.toMSecsSinceEpoch())
            m_now = QDateTime::fromMSecsSinceEpoch(due, Qt::UTC);
        *entry.cancelled = true;
        entry.fn();
        ++ran;
    }
    m_now = QDateTime::fromMSecsSinceEpoch(std::max(target, m_now.toMSecsSinceEpoch()), Qt::UTC);
    return ran;
}

int ManualClock::pendingCount() const
{
    int n = 0;
    // Cancelled or orphaned entries stay in the map until advance() passes them, so they are
    // skipped here.
    for (const auto &[key, e] : m_pending)
        if (!*e.cancelled && !(e.hadContext && !e.context))
            ++n;
    return n;
}

} // namespace kestova
