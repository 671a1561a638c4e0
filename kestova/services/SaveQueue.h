#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestova {

// A serial background worker: jobs run one at a time, in submission order,
// on one low-priority thread. waitForQueued() is the drain barrier a reader
// uses to see every write submitted before it.
class SaveQueue {
public:
    explicit SaveQueue(QString label);
    // Runs the jobs still queued, then stops: a save handed over just before
    // shutdown still reaches the disk.
    ~SaveQueue();

    SaveQueue(const SaveQueue &) = delete;
    SaveQueue &operator=(const SaveQueue &) = delete;

    void submit(std::function<void()> job);
    // Blocks until every job submitted before this call has finished and
    // been destroyed with what it held. Does not wait for jobs submitted
    // later. Returns at once on the worker itself.
    void waitForQueued();
    // Jobs submitted and not yet finished (the running one included).
    int pendingCount() const;
    bool isWorkerThread() const;
    const QString &label() const { return m_label; }

private:
    void run();

    QString m_label;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_jobs;
    quint64 m_submitted = 0;
    quint64 m_finished = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kestova
