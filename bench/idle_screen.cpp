// An idle screen: the first-run sign-in screen shown at 1280 x 860 (on the
// offscreen platform) while nobody touches it. Counted over two seconds of
// the event loop as the application runs it (asleep until something is
// due), starting `from_s` seconds after the screen comes on display: the
// window's frames (frames_per_s), the widgets painted in them
// (paints_per_s) and the GUI thread's processor time (cpu_ms). With
// `caret` 1 the focused field's text caret blinks as the desktop has it (a
// frame each half second); with 0 it does not, and what is left is the
// screen's own drawing. Goal: once the screen has settled, no frame but the
// caret's; a screen that animates forever keeps the processor busy.
#include "kestova/screens/signin/LoginView.h"
#include "kestova/store/DataStore.h"

#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <ctime>

using namespace kestova;
using bench::NoAuth;
using bench::NoOCR;
using bench::NoPersistence;

namespace {

// Counts the window's frames and the widgets painted, across the whole
// application.
class FrameCounter final : public QObject {
public:
    explicit FrameCounter(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~FrameCounter() override { qApp->removeEventFilter(this); }

    int frames = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        else if (event->type() == QEvent::UpdateRequest && watched == m_window)
            ++frames;
        return false;
    }

private:
    QWidget *m_window;
};

// The event loop as the application runs it, for `span`.
void runEventLoopFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

void firstRunScreenIdle(benchmark::State &state)
{
    const auto from = std::chrono::seconds(state.range(0));
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (state.range(1) == 0)
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    constexpr auto window = std::chrono::seconds(2);
    DataStore store(std::make_shared<NoPersistence>(), std::make_shared<NoAuth>(), std::make_shared<NoOCR>());
    while (!store.loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    NoAuth auth;
    for (auto _ : state) {
        LoginView view(store, auth);
        view.resize(1280, 860);
        view.show();
        runEventLoopFor(from);
        FrameCounter counter(view.window());
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        runEventLoopFor(window);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const double seconds = std::chrono::duration<double>(window).count();
        state.counters["frames_per_s"] = counter.frames / seconds;
        state.counters["paints_per_s"] = counter.paints / seconds;
        state.counters["cpu_ms"] = threadCpuMs() - cpuStart;
    }
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
}

} // namespace

// Right after the screen comes on display, and once it has settled (with
// and without the caret's blink).
BENCHMARK(firstRunScreenIdle)
    ->ArgNames({"from_s", "caret"})
    ->Args({0, 1})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::runStoreBenchmarks<QApplication>(argc, argv);
}
