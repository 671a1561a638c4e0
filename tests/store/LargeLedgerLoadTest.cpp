#include "StoreFakes.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>
#include <QTimer>

using namespace kestova;
using namespace kestova::test;

// The ledger is read on a worker: while a 100k-transaction ledger is being
// built the GUI thread keeps handling its events. The read itself waits
// until it has seen the GUI timer fire, which could never happen if the read
// ran on the GUI thread.
TEST_F(StoreTest, LargeLedgerLoadsWithoutBlockingTheEventLoop)
{
    // One permit per tick of the GUI thread's timer.
    QSemaphore ticks;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.release(); });
    ticker.start(1);

    QThread *const guiThread = QThread::currentThread();
    std::atomic<bool> ranOnGuiThread = true;
    std::atomic<int> ticksSeenDuringRead = 0;
    // The stored document is decoded on the worker, as a real read would.
    AppData big = AppData::empty();
    big.txns.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        Transaction t;
        t.id = QStringLiteral("t-%1").arg(i);
        t.date = QStringLiteral("2025-%1-15").arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
        t.merchant = QStringLiteral("Vendor %1").arg(i % 500);
        t.category = QStringLiteral("Office");
        t.method = QStringLiteral("Visa");
        t.amount = -(i % 977) - 0.25;
        big.txns.append(t);
    }
    const QByteArray document = big.encode();
    big = {};

    persistence->answer([&]() -> std::optional<AppData> {
        ranOnGuiThread = QThread::currentThread() == guiThread;
        // Only the ticks from now on count.
        ticks.tryAcquire(ticks.available());
        AppData data = AppData::decode(document);
        // Waits on the ticks themselves (at most 5 s), never on a sleep.
        if (ticks.tryAcquire(3, 5000))
            ticksSeenDuringRead = 3;
        return data;
    });

    DataStore &s = makeStore();
    ASSERT_TRUE(spinUntil([&] { return s.hasPendingInsightRefresh(); }, 120000));
    EXPECT_FALSE(ranOnGuiThread.load());
    EXPECT_GE(ticksSeenDuringRead.load(), 3);
    EXPECT_TRUE(s.loadResolved());
    EXPECT_EQ(s.data().txns.size(), 100000);
}
