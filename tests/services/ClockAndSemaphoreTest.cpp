/*
 * Tests the virtual clock, the coroutine semaphore and the in-memory secret store that the other
 * service tests rely on. ManualClock runs scheduled callbacks, and wakes sleeping QCoro tasks,
 * only when advance moves its time past their due point, so each test steps time by hand and reads
 * from a log the order things happened in. AsyncSemaphore is driven by holder tasks that keep a
 * permit across a ten-millisecond virtual sleep.
 */
#include "kestova/services/AsyncSemaphore.h"
#include "kestova/services/Clock.h"
#include "kestova/services/SecretStore.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

using namespace kestova;
using namespace std::chrono_literals;

TEST(ManualClock, RunsCallbacksInDueOrderAndHonoursCancelAndContext)
{
    ManualClock clock;
    const QDateTime start = clock.now();
    std::vector<int> order;
    // The 200ms callback is cancelled and the 250ms one is tied to a QObject that is destroyed, so
    // neither may run.
    clock.after(300ms, nullptr, [&] { order.push_back(3); });
    clock.after(100ms, nullptr, [&] {
        order.push_back(1);
        // Scheduled from a callback, falls due inside the same window.
        clock.after(50ms, nullptr, [&] { order.push_back(2); });
    });
    auto cancelled = clock.after(200ms, nullptr, [&] { order.push_back(99); });
    cancelled.cancel();
    auto context = std::make_unique<QObject>();
    clock.after(250ms, context.get(), [&] { order.push_back(98); });
    context.reset();

    // Only the 100ms callback is due by 120ms. The 50ms one it schedules falls due after 120ms, so
    // advance reports one callback run.
    EXPECT_EQ(clock.advance(120ms), 1);
    EXPECT_EQ(clock.now(), start.addMSecs(120));
    clock.advance(1000ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // advance moves time to the end of the whole window even after the last callback has run.
    EXPECT_EQ(clock.now(), start.addMSecs(1120));
    // Cancelled callbacks and those whose context is gone leave nothing pending.
    EXPECT_EQ(clock.pendingCount(), 0);
}

namespace {
QCoro::Task<> sleeper(Clock &clock, std::vector<int> &log, int id, Clock::Duration d)
{
    co_await clock.sleep(d);
    log.push_back(id);
}

QCoro::Task<> holder(AsyncSemaphore &sem, std::vector<int> &log, int id, Clock &clock)
{
    co_await sem.wait();
    log.push_back(id);
    co_await clock.sleep(10ms);
    sem.signal();
}
} // namespace

TEST(ManualClock, SleepingCoroutinesWakeOnVirtualTime)
{
    ManualClock clock;
    std::vector<int> log;
    // These tasks run at once up to their first co_await and then wait on virtual time.
    auto a = sleeper(clock, log, 1, 500ms);
    auto b = sleeper(clock, log, 2, 100ms);
    clock.advance(99ms);
    EXPECT_TRUE(log.empty());
    // 100ms in total is exactly b's due point, so b wakes and a does not.
    clock.advance(1ms);
    EXPECT_EQ(log, (std::vector<int>{2}));
    clock.advance(400ms);
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

TEST(AsyncSemaphore, OnePermitServesCallersInArrivalOrder)
{
    AsyncSemaphore sem(1);
    ManualClock clock;
    std::vector<int> log;
    // t1 takes the only permit at once and logs; t2 and t3 suspend in wait, in that order.
    auto t1 = holder(sem, log, 1, clock);
    auto t2 = holder(sem, log, 2, clock);
    auto t3 = holder(sem, log, 3, clock);
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_EQ(sem.available(), 0);
    EXPECT_EQ(sem.waiterCount(), 2);

    // The first holder's signal hands the permit straight to the second:
    // available stays 0 and the waiter resumes on its own thread's loop.
    clock.advance(10ms);
    EXPECT_EQ(sem.available(), 0);
    ASSERT_TRUE(test::spinUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log.back(), 2);

    // A latecomer queues behind the third caller.
    auto t4 = holder(sem, log, 4, clock);
    // At 20ms t2's sleep ends and its signal hands the permit to t3; each later step repeats this
    // for the next holder.
    clock.advance(10ms);
    ASSERT_TRUE(test::spinUntil([&] { return log.size() == 3; }));
    clock.advance(10ms);
    ASSERT_TRUE(test::spinUntil([&] { return log.size() == 4; }));
    // t4 signals with no one waiting, so the permit returns to the count.
    clock.advance(10ms);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(sem.available(), 1);
    EXPECT_EQ(sem.waiterCount(), 0);
}

TEST(AsyncSemaphore, SignalWithoutWaiterRaisesPermits)
{
    AsyncSemaphore sem(1);
    sem.signal();
    // signal with no waiter raises the count past the starting value of 1.
    EXPECT_EQ(sem.available(), 2);
}

TEST(SecretStoreFake, TellsMissingFromUnavailableAndPrefersSynchronizable)
{
    InMemorySecretStore store;
    EXPECT_EQ(store.read("ledger-key").status, SecretStore::Status::NotFound);
    store.putLocalOnly("ledger-key", "old");
    // A machine-only item reads back as not synchronizable.
    auto r = store.read("ledger-key");
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.synchronizable);
    ASSERT_TRUE(store.write("ledger-key", "new"));
    r = store.read("ledger-key");
    // Once written, the synchronizable item is the one read, even though the machine-only one was
    // stored first.
    EXPECT_EQ(r.data, QByteArray("new"));
    EXPECT_TRUE(r.synchronizable);
    store.setUnavailable(true);
    EXPECT_EQ(store.read("ledger-key").status, SecretStore::Status::Unavailable);
    EXPECT_FALSE(store.write("ledger-key", "x"));
}
