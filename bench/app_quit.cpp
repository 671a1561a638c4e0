// Quitting the application: the time from a quit request (the termination
// signal the desktop sends at log-out, which takes the same path as Quit in
// the menu) to the end of the process, at the sign-in screen and signed in
// with sync off and on, with nothing else running. Goal: within 1 s signed
// in.
//
// Each run starts this program again as the application: a private home
// and runtime folder, the real services (the ledger file, the keyring
// through the Secret Service, the reader worker's program), the main window
// on the platform the environment names (offscreen when none), a workspace
// of a few hundred transactions and, signed in, the overview shown. The
// parent waits until the child says it is ready and has sat idle a moment,
// sends the signal and times the child's end.
//
// Run it as the tests are run, on a session bus with an unlocked keyring:
//   dbus-run-session -- sh -c 'export XDG_RUNTIME_DIR=$(mktemp -d);
//     echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//     QT_QPA_PLATFORM=offscreen build/rel/bench/bench_app_quit'
#include "kestova/app/KestovaApp.h"
#include "kestova/app/SingleInstance.h"
#include "kestova/app/TerminationSignals.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/services/AuthService.h"
#include "kestova/store/DataStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>

using namespace kestova;

namespace {

enum class QuitFrom { signInScreen = 0, signedInSyncOff = 1, signedInSyncOn = 2, signedInAfterAReceipt = 3 };

constexpr int workspaceTransactions = 300;
// Idle time between "ready" and the signal: the start-up work (the insight
// refresh, the first look at the sync folder) is over by then.
constexpr int settleMs = 3000;

bool spinFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    wake.start(20);
    while (!done() && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

QCoro::Task<> createAccount(DataStore &store, bool *done, bool *ok)
{
    try {
        const AccountCreation made =
            co_await store.auth().createAccount(QStringLiteral("Ada Moss"), QStringLiteral("Moss Studio"),
                                                QStringLiteral("ada"), QStringLiteral("quit-bench-password"));
        *ok = store.startNewWorkspace(made.settings);
    } catch (...) {
        *ok = false;
    }
    *done = true;
}

// The workspace: an account, its ledger with a few hundred transactions and,
// for `sync`, the sync folder turned on.
bool prepareWorkspace(DataStore &store, bool sync, const QString &syncFolder)
{
    if (!spinFor([&] { return store.loadResolved(); }, 30000))
        return false;
    bool done = false;
    bool ok = false;
    createAccount(store, &done, &ok);
    if (!spinFor([&] { return done; }, 60000) || !ok)
        return false;
    for (int i = 0; i < workspaceTransactions; ++i) {
        Transaction txn;
        txn.id = QStringLiteral("t-%1").arg(i);
        txn.date = QDate(2026, 1 + i % 12, 1 + i % 28).toString(Qt::ISODate);
        txn.merchant = QStringLiteral("Vendor %1").arg(i % 37);
        txn.category = QStringLiteral("Office");
        txn.amount = -(5.0 + i % 90);
        store.saveTransaction(txn, true);
    }
    store.flushPendingCommit();
    if (sync) {
        if (store.setSyncFolder(syncFolder))
            return false;
        store.setCloudSync(true);
        if (!spinFor([] { return DataStore::syncEnabled(); }, 10000))
            return false;
    }
    return true;
}

// A receipt photo of our own, read through the import: the reader worker
// stays loaded afterwards, as it does in a session that read receipts.
bool readAReceipt(DataStore &store, const QString &folder)
{
    QImage photo(900, 1400, QImage::Format_RGB32);
    photo.fill(Qt::white);
    {
        QPainter painter(&photo);
        painter.setPen(Qt::black);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(34);
        painter.setFont(font);
        const char *lines[] = {"MOSS PAPER GOODS",   "12 Elm Row",         "2026-03-14", "Notebook      4.50",
                               "Pens          3.25", "TOTAL         7.75", "CARD"};
        int y = 120;
        for (const char *line : lines) {
            painter.drawText(80, y, QString::fromLatin1(line));
            y += 70;
        }
    }
    const QString path = folder + QStringLiteral("/receipt.png");
    if (!photo.save(path, "PNG"))
        return false;
    store.importFiles({QUrl::fromLocalFile(path)});
    // Read, and the run's passes over.
    return spinFor(
        [&] {
            return !store.isImporting() && !store.data().imports.isEmpty() &&
                   store.data().imports[0].status != ImportRecord::parsingStatus;
        },
        120000);
}

// The child: the application as main() builds it.
int runApplication(int argc, char **argv, QuitFrom from, const QString &syncFolder)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestova"));
    SingleInstance instance(SingleInstance::defaultPaths());
    if (instance.start({}) != SingleInstance::Role::Primary)
        return 3;
    QPointer<KestovaApp> running;
    const TerminationSignals terminationSignals([&running] {
        if (running)
            running->quit();
    });
    KestovaApp::applyLookAndFeel();
    registerViews();
    KestovaApp kestova;
    running = &kestova;
    kestova.mainWindow().show();
    if (from != QuitFrom::signInScreen) {
        DataStore &store = kestova.store();
        if (!prepareWorkspace(store, from == QuitFrom::signedInSyncOn, syncFolder))
            return 4;
        store.setLoggedIn(true);
        if (from == QuitFrom::signedInAfterAReceipt && !readAReceipt(store, syncFolder))
            return 5;
    }
    QTimer::singleShot(0, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    return app.exec();
}

void quitApplication(benchmark::State &state)
{
    const auto from = QuitFrom(state.range(0));
    std::vector<double> seconds;
    int failedExits = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        const QString runtime = home.path() + QStringLiteral("/run");
        const QString sync = home.path() + QStringLiteral("/sync");
        QDir().mkpath(runtime);
        QDir().mkpath(sync);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The keyring's own runtime folder stays: the child's account goes
        // to the keyring of this session. Its socket folder for the single
        // running copy is its own.
        env.insert(QStringLiteral("KESTOVA_QUIT_BENCH_RUNTIME"), runtime);

        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // What the child says on its way out (a sanitizer's report, say)
        // goes to the file named here, else nowhere: an unread pipe that
        // fills would hold the quit up.
        const QString log = qEnvironmentVariable("KESTOVA_QUIT_BENCH_LOG");
        if (log.isEmpty())
            child.setStandardErrorFile(QProcess::nullDevice());
        else
            child.setStandardErrorFile(log, QIODevice::Append);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--quit-child"), QString::number(int(from)), sync});
        if (!child.waitForStarted(10000) ||
            !spinFor([&] { return child.canReadLine() || child.state() != QProcess::Running; }, 120000) ||
            child.readLine().trimmed() != "ready") {
            state.SkipWithError("the application did not start (is a keyring running?)");
            child.kill();
            child.waitForFinished();
            return;
        }
        QThread::msleep(settleMs);
        QElapsedTimer quitting;
        quitting.start();
        ::kill(pid_t(child.processId()), SIGTERM);
        if (!child.waitForFinished(30000)) {
            state.SkipWithError("the application did not end within 30 s");
            child.kill();
            child.waitForFinished();
            return;
        }
        const double elapsed = double(quitting.nsecsElapsed()) / 1e9;
        seconds.push_back(elapsed);
        state.SetIterationTime(elapsed);
        if (child.exitStatus() != QProcess::NormalExit) {
            state.SkipWithError("the application crashed on its way out");
            return;
        }
        // A sanitizer that found leaks at the end says so in the exit code.
        if (child.exitCode() != 0)
            ++failedExits;
    }
    state.counters["failed_exits"] = double(failedExits);
    if (!seconds.empty()) {
        std::sort(seconds.begin(), seconds.end());
        state.counters["median_ms"] = seconds[seconds.size() / 2] * 1e3;
        state.counters["max_ms"] = seconds.back() * 1e3;
    }
}

} // namespace

BENCHMARK(quitApplication)
    ->ArgName("from")
    ->Arg(int(QuitFrom::signInScreen))
    ->Arg(int(QuitFrom::signedInSyncOff))
    ->Arg(int(QuitFrom::signedInSyncOn))
    ->Arg(int(QuitFrom::signedInAfterAReceipt))
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--quit-child") == 0) {
        const QString runtime = qEnvironmentVariable("KESTOVA_QUIT_BENCH_RUNTIME");
        if (!runtime.isEmpty())
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        return runApplication(argc, argv, QuitFrom(atoi(argv[2])), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
