#include "kestova/services/AsyncSemaphore.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace kestova {

bool AsyncSemaphore::WaitAwaiter::await_ready()
{
    QMutexLocker lock(&m_sem.m_mutex);
    if (m_sem.m_available > 0) {
        --m_sem.m_available;
        return true;
    }
    return false;
}

bool AsyncSemaphore::WaitAwaiter::await_suspend(std::coroutine_handle<> h)
{
    QMutexLocker lock(&m_sem.m_mutex);
    // A permit may have come back between await_ready and here.
    if (m_sem.m_available > 0) {
        --m_sem.m_available;
        return false;
    }
    // The resumed caller continues on its own thread, not the signaller's, and
    // never inside signal() itself.
    auto *anchor = new QObject;
    anchor->moveToThread(QThread::currentThread());
    m_sem.m_waiters.push_back(Waiter{h, anchor});
    return true;
}

void AsyncSemaphore::signal()
{
    Waiter next{};
    {
        QMutexLocker lock(&m_mutex);
        if (m_waiters.empty()) {
            ++m_available;
            return;
        }
        next = m_waiters.front();
        m_waiters.pop_front();
    }
    QMetaObject::invokeMethod(
        next.threadAnchor,
        [next] {
            next.threadAnchor->deleteLater();
            next.handle.resume();
        },
        Qt::QueuedConnection);
}

qint64 AsyncSemaphore::available() const
{
    QMutexLocker lock(&m_mutex);
    return m_available;
}

int AsyncSemaphore::waiterCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_waiters.size());
}

} // namespace kestova
