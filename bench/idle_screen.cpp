// An idle screen: the first-run sign-in screen shown at 1280 x 860 (on the
// offscreen platform) while nobody touches it. Counted over two seconds of
// the event loop as the application runs it, starting `from_s` seconds after
// the screen comes on display: the window's frames (frames_per_s) and the
// widgets painted in them (paints_per_s). Goal: once the screen has settled,
// no frame at all; a screen that animates forever keeps the processor busy.
#include "kestova/screens/signin/LoginView.h"
#include "kestova/store/DataStore.h"

#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>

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

void runEventLoopFor(std::chrono::milliseconds span)
{
    const QDeadlineTimer deadline(span);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        int(std::max<qint64>(1, deadline.remainingTime())));
}

void firstRunScreenIdle(benchmark::State &state)
{
    const auto from = std::chrono::seconds(state.range(0));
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
        const auto start = std::chrono::steady_clock::now();
        runEventLoopFor(window);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const double seconds = std::chrono::duration<double>(window).count();
        state.counters["frames_per_s"] = counter.frames / seconds;
        state.counters["paints_per_s"] = counter.paints / seconds;
    }
}

} // namespace

// Right after the screen comes on display, and once it has settled.
BENCHMARK(firstRunScreenIdle)
    ->ArgName("from_s")
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("KestovaBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
