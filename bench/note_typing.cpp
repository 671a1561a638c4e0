// Typing into a transaction's note in the editor sheet (the widget and its
// model, on the offscreen platform): keys arrive from another thread at a
// steady rate, as the window system hands them over, one every
// `interval` microseconds, until `characters` have been typed. Reported: how
// long after the last key the note in the editor's model holds every
// character (lag_ms, the manual time), and the GUI thread's processor time
// per key (cpu_us_per_key). Goal: the lag stays within a frame (16 ms)
// however long the note grows, at 20,000 characters too.
#include "kestova/screens/transactions/TransactionEditor.h"
#include "kestova/store/DataStore.h"

#include "kestova/screens/common/ScreenContext.h"

#include "../tests/common/DataStoreTestAccess.h"
#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

using namespace kestova;
using bench::NoAuth;
using bench::NoOCR;
using bench::NoPersistence;

namespace {

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void typeIntoNote(benchmark::State &state)
{
    const int characters = int(state.range(0));
    const auto interval = std::chrono::microseconds(state.range(1));
    DataStore store(std::make_shared<NoPersistence>(), std::make_shared<NoAuth>(), std::make_shared<NoOCR>());
    while (!store.loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Transaction t;
    t.id = QStringLiteral("t-note");
    t.date = QStringLiteral("2025-03-01");
    t.merchant = QStringLiteral("Corner Stationers");
    t.category = QStringLiteral("Office");
    t.method = QStringLiteral("Cash");
    t.amount = -12.5;
    AppData data = store.data();
    data.txns = {t};
    DataStoreTestAccess::setData(store, std::move(data));
    double cpuPerKey = 0;
    for (auto _ : state) {
        TransactionEditor editor(store, t, ScreenContext::system());
        editor.resize(960, 700);
        editor.show();
        QCoreApplication::processEvents();
        QLineEdit *note = editor.noteInput();
        note->setFocus();
        QPointer<QLineEdit> target(note);

        std::atomic<bool> fed{false};
        std::chrono::steady_clock::time_point lastKey;
        const double cpuStart = threadCpuSeconds();
        std::thread keyboard([&] {
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; i < characters; ++i) {
                std::this_thread::sleep_until(next);
                next += interval;
                const QString c(QChar(u'a' + i % 26));
                QCoreApplication::postEvent(target.data(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, c));
                QCoreApplication::postEvent(target.data(),
                                            new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, {}, c));
            }
            lastKey = std::chrono::steady_clock::now();
            fed = true;
        });
        // The event loop as the application runs it: it sleeps until the
        // next key or timer.
        QTimer wake;
        wake.start(5);
        while (!fed || editor.model().form().note.size() < characters)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const auto caughtUp = std::chrono::steady_clock::now();
        keyboard.join();
        cpuPerKey = (threadCpuSeconds() - cpuStart) * 1e6 / characters;
        state.SetIterationTime(std::chrono::duration<double>(caughtUp - lastKey).count());
        if (editor.model().form().note.size() != characters)
            state.SkipWithError("the note lost characters");
    }
    state.counters["cpu_us_per_key"] = cpuPerKey;
}

} // namespace

// 2,000 to 20,000 characters, a key every millisecond (a fast typist's burst,
// or keys sent by a program) and every 100 microseconds (a key held down on
// a fast repeat, or a burst pasted as keys).
BENCHMARK(typeIntoNote)
    ->Args({2000, 1000})
    ->Args({12000, 1000})
    ->Args({20000, 1000})
    ->Args({20000, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::runStoreBenchmarks<QApplication>(argc, argv);
}
