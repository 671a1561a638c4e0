// Start to the first painted frame: the real `kestova` program against a
// plain Qt 1280 × 860 window (minimal_qt_window), launched in turn, each
// with the same probe preloaded (first_frame/probe.cpp: it notes the moment
// the first frame of a window has been painted, counts the shared libraries
// mapped then, and quits). Goal: the application within 2× the plain window.
//
// Each launch starts from a private home with a returning user's workspace
// (an account in the keyring and a ledger of a few hundred transactions), on
// the platform the environment names (offscreen when none). Reported, as
// medians over the launches: start → first frame of each program and their
// ratio, the libraries mapped at the first frame, the relocations the
// dynamic loader made at start (LD_DEBUG=statistics, one extra launch each),
// and, signed in through the sign-in screen and idle for 3 s, the
// application's resident and proportional memory.
//
// Run it on a Release build (build/rel), on a session bus with an unlocked
// keyring, as the tests are run:
//   cmake --build build/rel --target bench_first_frame
//   dbus-run-session -- sh -c 'export XDG_RUNTIME_DIR=$(mktemp -d);
//     echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//     QT_QPA_PLATFORM=offscreen build/rel/bench/bench_first_frame'
// KESTOVA_FIRST_FRAME_APP=/path/to/kestova measures another build of the
// application (an earlier commit's, say) against the same plain window.
#include "StoreDoubles.h"

#include "kestova/services/BiometricAuthenticator.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

using namespace kestova;

namespace {

constexpr int launches = 9;
constexpr int memoryLaunches = 3;
constexpr int idleMs = 3000;
constexpr int workspaceTransactions = 300;
const QString probeUser = QStringLiteral("frame");
const QString probePassword = QStringLiteral("first-frame-bench");

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QString benchDir()
{
    return QCoreApplication::applicationDirPath();
}

QString applicationProgram()
{
    const QString chosen = qEnvironmentVariable("KESTOVA_FIRST_FRAME_APP");
    return chosen.isEmpty() ? benchDir() + QStringLiteral("/../kestova/kestova") : chosen;
}

QString minimalProgram()
{
    return benchDir() + QStringLiteral("/first_frame/minimal_qt_window");
}

QString probeLibrary()
{
    return benchDir() + QStringLiteral("/first_frame/first_frame_probe.so");
}

bool spinFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// The private home every launch shares: folders, and the environment that
// points the programs at them.
struct Home {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Home()
    {
        for (const char *sub : {"data", "config", "cache"})
            QDir().mkpath(dir.filePath(QString::fromLatin1(sub)));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
};

QCoro::Task<> makeAccount(DataStore &store, bool *done, bool *ok)
{
    try {
        const AccountCreation made = co_await store.auth().createAccount(
            QStringLiteral("Ada Moss"), QStringLiteral("Moss Studio"), probeUser, probePassword);
        *ok = store.startNewWorkspace(made.settings);
    } catch (...) {
        *ok = false;
    }
    *done = true;
}

// The child that lays out the returning user's workspace in the home it was
// started in: the account in the keyring and a ledger on disk.
int prepareWorkspace(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestova"));
    auto secrets = std::make_shared<LibsecretSecretStore>();
    if (secrets->read(LocalAuthService::credentialsAccount).status == SecretStore::Status::Unavailable)
        return 2;
    auto files = std::make_shared<EncryptedFilePersistence>(secrets);
    auto auth = std::make_shared<LocalAuthService>(*secrets);
    DataStore store(std::make_shared<FileLedgerPersistence>(files), auth, std::make_shared<bench::NoOCR>());
    if (!spinFor([&] { return store.loadResolved(); }, 30000))
        return 3;
    bool done = false;
    bool ok = false;
    makeAccount(store, &done, &ok);
    if (!spinFor([&] { return done; }, 60000) || !ok)
        return 4;
    for (int i = 0; i < workspaceTransactions; ++i) {
        Transaction txn;
        txn.id = QStringLiteral("t-%1").arg(i);
        txn.date = QDate(2026, 1 + i % 12, 1 + i % 28).toString(Qt::ISODate);
        txn.merchant = QStringLiteral("Vendor %1").arg(i % 37);
        txn.category = QStringLiteral("Office");
        txn.amount = -(5.0 + i % 90);
        store.saveTransaction(txn, true);
    }
    store.finishSaves();
    return store.unsavedChanges() ? 5 : 0;
}

// What one launch said through the probe.
struct Launch {
    bool ok = false;
    QString problem;
    double frameMs = 0;
    double signedInMs = 0;
    int libraries = 0;
    qint64 rssKb = 0;
    qint64 pssKb = 0;
};

std::map<QString, QString> fieldsOf(const QByteArray &text)
{
    std::map<QString, QString> fields;
    for (const QByteArray &word : text.simplified().split(' ')) {
        const qsizetype eq = word.indexOf('=');
        if (eq > 0)
            fields[QString::fromLatin1(word.left(eq))] = QString::fromLatin1(word.mid(eq + 1));
    }
    return fields;
}

Launch launch(const Home &home, const QString &program, bool signIn)
{
    Launch result;
    const QString report = home.dir.filePath(QStringLiteral("probe-report"));
    QFile::remove(report);
    QProcessEnvironment env = home.env;
    env.insert(QStringLiteral("LD_PRELOAD"), probeLibrary());
    env.insert(QStringLiteral("FIRST_FRAME_PROBE_REPORT"), report);
    if (signIn) {
        env.insert(QStringLiteral("FIRST_FRAME_PROBE_USER"), probeUser);
        env.insert(QStringLiteral("FIRST_FRAME_PROBE_PASSWORD"), probePassword);
        env.insert(QStringLiteral("FIRST_FRAME_PROBE_IDLE_MS"), QString::number(idleMs));
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = monotonicNs();
    child.start(program, {});
    if (!child.waitForStarted(10000) || !child.waitForFinished(signIn ? 180000 : 60000)) {
        child.kill();
        child.waitForFinished();
        result.problem = QStringLiteral("did not start and end: ") + program;
        return result;
    }
    QFile in(report);
    if (!in.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("no first frame reported by ") + program;
        return result;
    }
    const auto fields = fieldsOf(in.readAll());
    if (fields.count(QStringLiteral("failed"))) {
        result.problem = QStringLiteral("the probe failed: ") + fields.at(QStringLiteral("failed"));
        return result;
    }
    const auto number = [&fields](const char *key) {
        const auto it = fields.find(QString::fromLatin1(key));
        return it == fields.end() ? qint64(-1) : it->second.toLongLong();
    };
    result.frameMs = double(number("frame_ns") - started) / 1e6;
    result.libraries = int(number("libraries"));
    if (signIn) {
        result.signedInMs = double(number("signed_in_ns") - started) / 1e6;
        result.rssKb = number("rss_kb");
        result.pssKb = number("pss_kb");
        if (number("signed_in_ns") < 0 || result.rssKb < 0) {
            result.problem = QStringLiteral("not signed in");
            return result;
        }
    }
    result.ok = number("frame_ns") > 0;
    if (!result.ok)
        result.problem = QStringLiteral("no first frame reported by ") + program;
    return result;
}

// The relocations the dynamic loader made to start `program`.
qint64 startRelocations(const Home &home, const QString &program)
{
    QProcessEnvironment env = home.env;
    env.insert(QStringLiteral("LD_PRELOAD"), probeLibrary());
    env.insert(QStringLiteral("FIRST_FRAME_PROBE_REPORT"), home.dir.filePath(QStringLiteral("probe-report")));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("statistics"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(program, {});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    // The first count is the start's; the one at exit adds what came later.
    static const QRegularExpression count(QStringLiteral("number of relocations: (\\d+)"));
    const QRegularExpressionMatch found = count.match(QString::fromLocal8Bit(child.readAllStandardError()));
    return found.hasMatch() ? found.captured(1).toLongLong() : -1;
}

bool prepare(const Home &home, QString *problem)
{
    QProcess child;
    child.setProcessEnvironment(home.env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prepare-workspace")});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        *problem = QStringLiteral("the workspace could not be made (is an unlocked keyring running?) ") +
                   QString::fromLocal8Bit(child.readAllStandardError());
        child.kill();
        return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void firstFrame(benchmark::State &state)
{
    for (const QString &program : {applicationProgram(), minimalProgram(), probeLibrary()}) {
        if (!QFileInfo(program).isFile()) {
            state.SkipWithError(qPrintable(QStringLiteral("missing: ") + program));
            return;
        }
    }
    Home home;
    QString problem;
    if (!prepare(home, &problem)) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    std::vector<double> app;
    std::vector<double> plain;
    int appLibraries = 0;
    int plainLibraries = 0;
    for (auto _ : state) {
        // In turn, so a busy moment of the machine falls on both alike.
        const Launch a = launch(home, applicationProgram(), false);
        const Launch p = launch(home, minimalProgram(), false);
        if (!a.ok || !p.ok) {
            state.SkipWithError(qPrintable(a.ok ? p.problem : a.problem));
            return;
        }
        app.push_back(a.frameMs);
        plain.push_back(p.frameMs);
        appLibraries = a.libraries;
        plainLibraries = p.libraries;
        state.SetIterationTime(a.frameMs / 1e3);
    }
    const double appMedian = median(app);
    const double plainMedian = median(plain);
    state.counters["app_ms"] = appMedian;
    state.counters["app_min_ms"] = *std::min_element(app.begin(), app.end());
    state.counters["plain_ms"] = plainMedian;
    state.counters["plain_min_ms"] = *std::min_element(plain.begin(), plain.end());
    state.counters["ratio"] = plainMedian > 0 ? appMedian / plainMedian : 0;
    state.counters["app_libraries"] = appLibraries;
    state.counters["plain_libraries"] = plainLibraries;
    state.counters["app_relocations"] = double(startRelocations(home, applicationProgram()));
    state.counters["plain_relocations"] = double(startRelocations(home, minimalProgram()));
}

void idleMemoryAfterSignIn(benchmark::State &state)
{
    if (!QFileInfo(applicationProgram()).isFile() || !QFileInfo(probeLibrary()).isFile()) {
        state.SkipWithError("the application or the probe is missing");
        return;
    }
    Home home;
    QString problem;
    if (!prepare(home, &problem)) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    std::vector<double> rss;
    std::vector<double> pss;
    std::vector<double> signedIn;
    for (auto _ : state) {
        const Launch a = launch(home, applicationProgram(), true);
        if (!a.ok) {
            state.SkipWithError(qPrintable(a.problem));
            return;
        }
        rss.push_back(double(a.rssKb));
        pss.push_back(double(a.pssKb));
        signedIn.push_back(a.signedInMs);
        state.SetIterationTime(a.signedInMs / 1e3);
    }
    state.counters["rss_mb"] = median(rss) / 1024;
    state.counters["pss_mb"] = median(pss) / 1024;
    state.counters["start_to_shell_ms"] = median(signedIn);
}

} // namespace

BENCHMARK(firstFrame)->UseManualTime()->Iterations(launches)->Unit(benchmark::kMillisecond);
BENCHMARK(idleMemoryAfterSignIn)->UseManualTime()->Iterations(memoryLaunches)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--prepare-workspace") == 0)
        return prepareWorkspace(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
