#pragma once

#include <QMutex>

#include <coroutine>
#include <deque>

class QObject;

namespace kestova {

// A counting semaphore for coroutines: a caller that needs a permit suspends
// without blocking its thread until one is free. Waiters are served strictly
// first in, first out; a permit returned while someone waits passes straight
// to the oldest waiter, so a later caller can never overtake a queued one.
//
// Usage (every completed wait() is followed by exactly one signal(), on every
// path, including failures and time-outs):
//     co_await semaphore.wait();
//     ... work ...
//     semaphore.signal();
class AsyncSemaphore {
public:
    explicit AsyncSemaphore(qint64 permits) : m_available(permits) {}
    AsyncSemaphore(const AsyncSemaphore &) = delete;
    AsyncSemaphore &operator=(const AsyncSemaphore &) = delete;

    class WaitAwaiter {
    public:
        explicit WaitAwaiter(AsyncSemaphore &s) : m_sem(s) {}
        bool await_ready();
        bool await_suspend(std::coroutine_handle<> h);
        void await_resume() const noexcept {}

    private:
        AsyncSemaphore &m_sem;
    };

    WaitAwaiter wait() { return WaitAwaiter(*this); }
    void signal();

    qint64 available() const;
    int waiterCount() const;

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        QObject *threadAnchor; // lives on the waiter's thread; resumption is posted there
    };
    mutable QMutex m_mutex;
    qint64 m_available;
    std::deque<Waiter> m_waiters;
};

} // namespace kestova
