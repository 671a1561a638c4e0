#include "kestova/services/SaveQueue.h"

#include <pthread.h>
#include <sched.h>

namespace kestova {

SaveQueue::SaveQueue(QString label) : m_label(std::move(label))
{
    m_thread = std::thread([this] { run(); });
}

SaveQueue::~SaveQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SaveQueue::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_submitted;
    }
    m_wake.notify_one();
}

void SaveQueue::waitForQueued()
{
    if (isWorkerThread())
        return;
    std::unique_lock lock(m_mutex);
    const quint64 ticket = m_submitted;
    m_done.wait(lock, [&] { return m_finished >= ticket; });
}

int SaveQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_submitted - m_finished);
}

bool SaveQueue::isWorkerThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SaveQueue::run()
{
    // Background work: yield to the interface thread.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    pthread_setname_np(pthread_self(), m_label.left(15).toUtf8().constData());

    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job();
        } catch (...) {
            // A failed job leaves its file as it was; the queue goes on.
        }
        // What the job holds (a ledger snapshot's share of its owner's list)
        // goes before the job counts as finished: whoever waited for it may
        // change that list at once.
        job = nullptr;
        {
            std::lock_guard lock(m_mutex);
            ++m_finished;
        }
        m_done.notify_all();
    }
}

} // namespace kestova
