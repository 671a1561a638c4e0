#include "StoreFakes.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QElapsedTimer>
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
    QAtomicInt ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.fetchAndAddRelaxed(1); });
    ticker.start(1);

    QThread *const guiThread = QThread::currentThread();
    std::atomic<bool> ranOnGuiThread = true;
    std::atomic<int> ticksSeenDuringRead = 0;
    persistence->answer([&]() -> std::optional<AppData> {
        ranOnGuiThread = QThread::currentThread() == guiThread;
        const int before = ticks.loadRelaxed();
        AppData data = AppData::empty();
        data.txns.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            Transaction t;
            t.id = QStringLiteral("t-%1").arg(i);
            t.merchant = QStringLiteral("Vendor %1").arg(i % 500);
            t.amount = i % 977;
            data.txns.append(t);
        }
        QElapsedTimer waited;
        waited.start();
        while (ticks.loadRelaxed() < before + 3 && waited.elapsed() < 5000)
            QThread::msleep(1);
        ticksSeenDuringRead = ticks.loadRelaxed() - before;
        return data;
    });

    DataStore &s = startStore();
    EXPECT_FALSE(ranOnGuiThread.load());
    EXPECT_GE(ticksSeenDuringRead.load(), 3);
    EXPECT_TRUE(s.loadResolved());
    EXPECT_EQ(s.data().txns.size(), 100000);
}
