#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <coroutine>
#include <optional>

namespace kestova {

// One receipt's language-model job: its transaction and its queue row.
struct FMJob {
    QString txId;
    QString rid;

    bool operator==(const FMJob &) const = default;
};

// The import run's job queue: one producer, one consumer, unbounded, with a
// finish signal. The consumer is woken from the event loop, so the producer
// never runs the consumer's work inside its own step. GUI thread only.
class FMJobStream {
public:
    void yield(FMJob job)
    {
        if (m_finished)
            return;
        m_jobs.append(std::move(job));
        wake();
    }

    void finish()
    {
        m_finished = true;
        wake();
    }

    // The next job, or none once the stream is finished and drained.
    auto next()
    {
        struct Awaiter {
            FMJobStream &stream;
            bool await_ready() const noexcept { return !stream.m_jobs.isEmpty() || stream.m_finished; }
            void await_suspend(std::coroutine_handle<> h) noexcept { stream.m_waiter = h; }
            std::optional<FMJob> await_resume()
            {
                if (stream.m_jobs.isEmpty())
                    return std::nullopt;
                return stream.m_jobs.takeFirst();
            }
        };
        return Awaiter{*this};
    }

private:
    void wake()
    {
        if (!m_waiter)
            return;
        const std::coroutine_handle<> h = std::exchange(m_waiter, {});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

    QList<FMJob> m_jobs;
    bool m_finished = false;
    std::coroutine_handle<> m_waiter;
};

} // namespace kestova
