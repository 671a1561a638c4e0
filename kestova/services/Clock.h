#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

namespace kestova {

// Every delay and every "now" of the application comes from a Clock, so tests
// can run debounces, loops and time-outs on virtual time instead of sleeping.
class Clock {
public:
    using Duration = std::chrono::milliseconds;

    // A scheduled callback; cancel() keeps it from running. Dropping the
    // handle does not cancel it.
    class Handle {
    public:
        Handle() = default;
        explicit Handle(std::shared_ptr<bool> cancelled) : m_cancelled(std::move(cancelled)) {}
        void cancel()
        {
            if (m_cancelled)
                *m_cancelled = true;
        }
        bool isActive() const { return m_cancelled && !*m_cancelled; }

    private:
        std::shared_ptr<bool> m_cancelled;
    };

    virtual ~Clock() = default;

    // Current time in UTC.
    virtual QDateTime now() const = 0;

    // Runs `fn` once, `delay` from now, on the thread of `context` (the GUI
    // thread when null). Nothing runs when `context` is gone by then.
    virtual Handle after(Duration delay, QObject *context, std::function<void()> fn) = 0;

    // Suspends the calling coroutine for `delay`.
    auto sleep(Duration delay)
    {
        struct Awaiter {
            Clock *clock;
            Duration delay;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h)
            {
                clock->after(delay, nullptr, [h] { h.resume(); });
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{this, delay};
    }

    // The process-wide clock: the real one unless a test installed another.
    static Clock &shared();
    static void setShared(Clock *clock);
};

// Wall-clock time and QTimer-driven callbacks.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    Handle after(Duration delay, QObject *context, std::function<void()> fn) override;
};

// Virtual time for tests: nothing happens until advance() is called.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));

    QDateTime now() const override { return m_now; }
    Handle after(Duration delay, QObject *context, std::function<void()> fn) override;

    // Moves time forward by `by`, running every callback that falls due, in
    // due order (callbacks scheduled by callbacks run too when they fall due
    // inside the window). Returns the number of callbacks run.
    int advance(Duration by);
    // Runs callbacks due now (zero delay) without moving time.
    int runDue() { return advance(Duration(0)); }
    void setNow(const QDateTime &now) { m_now = now; }
    // Callbacks waiting and not cancelled.
    int pendingCount() const;

private:
    struct Entry {
        QPointer<QObject> context;
        bool hadContext = false;
        std::function<void()> fn;
        std::shared_ptr<bool> cancelled;
    };
    QDateTime m_now;
    qint64 m_seq = 0;
    // Keyed by (due time in ms since epoch, sequence) so equal due times keep
    // their scheduling order.
    std::map<std::pair<qint64, qint64>, Entry> m_pending;
};

} // namespace kestova
