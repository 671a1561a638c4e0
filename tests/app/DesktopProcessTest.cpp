#include "kestova/app/KestovaApp.h"
#include "kestova/app/SingleInstance.h"
#include "kestova/app/TerminationSignals.h"
#include "kestova/app/WindowPlacement.h"
#include "kestova/ocr/ReaderProcess.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/services/BiometricAuthenticator.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/services/PromptCancellation.h"

#include "AppTestSupport.h"
#include "ChildProcess.h"
#include "common/FileContents.h"
#include "common/WriteFailures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// The ledger key the children seal with, so the parent can read their saves.
std::shared_ptr<InMemorySecretStore> knownLedgerKey()
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    secrets->write(EncryptedFilePersistence::ledgerKeyAccount, QByteArray(32, 'k'));
    return secrets;
}

// A keyring whose every read waits on an unlock prompt that nobody answers,
// until quitting dismisses it.
class PromptingSecretStore final : public SecretStore {
public:
    ReadResult read(const QString &) override
    {
        std::unique_lock lock(m_mutex);
        bool dismissed = false;
        const PromptCancellation::Scope prompt([&] {
            std::lock_guard inner(m_dismissMutex);
            dismissed = true;
            m_dismiss.notify_all();
        });
        announce("prompt");
        std::unique_lock wait(m_dismissMutex);
        m_dismiss.wait(wait, [&] { return dismissed; });
        return {Status::Unavailable, {}, true};
    }
    bool write(const QString &, const QByteArray &) override { return false; }
    bool removeNonSynchronizable(const QString &) override { return false; }
    bool remove(const QString &) override { return false; }

private:
    std::mutex m_mutex;
    std::mutex m_dismissMutex;
    std::condition_variable m_dismiss;
};

// Screens for the offscreen platform of a child: name, x, width, height.
QString screensConfig(const QTemporaryDir &dir, const QList<std::tuple<QString, int, int, int>> &screens)
{
    QStringList entries;
    for (const auto &[name, x, width, height] : screens)
        entries.append(QStringLiteral("{\"name\":\"%1\",\"x\":%2,\"y\":0,\"width\":%3,\"height\":%4,"
                                      "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}")
                           .arg(name)
                           .arg(x)
                           .arg(width)
                           .arg(height));
    const QString path = dir.filePath(QStringLiteral("screens-%1.json").arg(entries.size()));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("{\"screens\":[%1]}").arg(entries.join(u',')).toUtf8());
    return QStringLiteral("offscreen:configfile=") + path;
}

// A lock and a socket in a folder of the test's own.
SingleInstance::Paths instancePaths(const QTemporaryDir &dir)
{
    return {dir.filePath(QStringLiteral("instance.lock")), dir.filePath(QStringLiteral("kestova.socket"))};
}

// A second launch of the program from `workingDir` (Child.HandsOverToTheRunningCopy),
// run to its end while this process serves it; it ends well once it handed
// its files over.
void secondLaunchHandsOver(const SingleInstance::Paths &paths, const QString &workingDir)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("KESTOVA_CHILD_LOCK"), paths.lockFile);
    env.insert(QStringLiteral("KESTOVA_CHILD_SOCKET"), paths.socket);
    const auto second = startChild(QStringLiteral("Child.HandsOverToTheRunningCopy"),
                                   QStringLiteral("handover"), env, workingDir);
    ASSERT_TRUE(spinUntil([&] { return second->state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardOutput().constData();
}

// While another process holds the lock, whatever its file says, a launch
// finds a running copy and leaves the file where it is.
void expectALaunchWhileHeldFindsARunningCopy(const SingleInstance::Paths &paths)
{
    const int held = ::open(QFile::encodeName(paths.lockFile).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const auto closing = qScopeGuard([held] { ::close(held); });
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    SingleInstance blocked(paths);
    EXPECT_EQ(blocked.start({}, std::chrono::milliseconds(0)), SingleInstance::Role::Unreachable);
    EXPECT_TRUE(QFileInfo::exists(paths.lockFile));
}

} // namespace

// ---- The children. ----

TEST(Child, QuitsOnATerminationSignal)
{
    if (childRole() != QLatin1String("quit"))
        GTEST_SKIP() << "runs as a child process";
    ManualClock clock;
    const bool prompt = qEnvironmentVariable("KESTOVA_CHILD_PROMPT") == QLatin1String("1");
    // With a prompt, the sign-in screen's first look at the account already
    // holds the GUI thread, as a keyring unlock prompt does.
    PromptingSecretStore prompting;
    InMemorySecretStore open;
    SecretStore &keyring = prompt ? static_cast<SecretStore &>(prompting) : open;
    KestovaApp app(ledgerStore(knownLedgerKey(), clock, std::make_shared<LocalAuthService>(keyring)));
    // A long grace: the quit itself must be what ends the process in time.
    const TerminationSignals signalled([&app] { app.quit(); }, std::chrono::seconds(60));
    ASSERT_TRUE(signalled.installed());
    editWithoutSaving(app.store(), QStringLiteral("Before the signal"));
    app.mainWindow().show();
    QTimer::singleShot(0, &app, [&app] {
        announce("ready");
        app.store().auth().hasAccount();
    });
    QApplication::exec();
}

// Saves fail when the signal comes (the parent made the ledger's folder
// read-only): the quit asks first. The question is answered with a retry
// once the parent, having mended the folder, leaves the mark; or never, and
// the parent ends the wait with a second signal.
TEST(Child, AsksAboutUnsavedChangesOnATerminationSignal)
{
    if (childRole() != QLatin1String("quit-unsaved"))
        GTEST_SKIP() << "runs as a child process";
    ManualClock clock;
    KestovaApp app(ledgerStore(knownLedgerKey(), clock));
    const TerminationSignals signalled([&app] { app.quit(); }, std::chrono::seconds(60));
    ASSERT_TRUE(signalled.installed());
    editWithoutSaving(app.store(), QStringLiteral("Saved earlier"));
    app.store().finishSaves();
    // Written only when the application leaves.
    editWithoutSaving(app.store(), QStringLiteral("Typed before the signal"));
    const QString mark = qEnvironmentVariable("KESTOVA_CHILD_MARK");
    QTimer poll;
    app.setUnsavedChangesQuestion(
        [&](QWidget *, const QString &, bool, UnsavedChangesPrompt::Answered answered) {
            announce("asked");
            QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, mark, answered] {
                if (!mark.isEmpty() && QFileInfo::exists(mark)) {
                    poll.stop();
                    answered(UnsavedChangesPrompt::Answer::retrySaving);
                }
            });
            poll.start(20);
        });
    app.mainWindow().show();
    QTimer::singleShot(0, &app, [] { announce("ready"); });
    QApplication::exec();
}

TEST(Child, HandsOverToTheRunningCopy)
{
    if (childRole() != QLatin1String("handover"))
        GTEST_SKIP() << "runs as a child process";
    SingleInstance second(
        {qEnvironmentVariable("KESTOVA_CHILD_LOCK"), qEnvironmentVariable("KESTOVA_CHILD_SOCKET")});
    const QStringList files = SingleInstance::filesFromArguments(
        {QStringLiteral("receipt.pdf"), QStringLiteral("--verbose"), QStringLiteral("file:///tmp/a%20b.png")},
        QDir::currentPath());
    EXPECT_EQ(second.start(files), SingleInstance::Role::HandedOver);
}

// Reads a photo of a long receipt through the reader workers until a
// termination signal ends it.
TEST(Child, QuitsOnATerminationSignalWhileAPhotoIsRead)
{
    if (childRole() != QLatin1String("quit-reading"))
        GTEST_SKIP() << "runs as a child process";
    ManualClock clock;
    auto files = std::make_shared<EncryptedFilePersistence>(knownLedgerKey(), &clock);
    auto store = std::make_unique<DataStore>(std::make_shared<FileLedgerPersistence>(files),
                                             std::make_shared<FakeAuth>(),
                                             std::make_shared<VisionOCRService>(), nullptr, &clock);
    ASSERT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
    KestovaApp app(std::move(store));
    const TerminationSignals signalled([&app] { app.quit(); }, std::chrono::seconds(60));
    ASSERT_TRUE(signalled.installed());
    // A page of print at a phone's resolution: seconds to recognise.
    QImage photo(2480, 3508, QImage::Format_RGB32);
    photo.fill(Qt::white);
    {
        QPainter painter(&photo);
        QFont font;
        font.setPixelSize(30);
        painter.setFont(font);
        for (int line = 0; line < 100; ++line)
            painter.drawText(
                120, 120 + line * 33,
                QStringLiteral("%1 Item number %1 of a long receipt   %2.99").arg(line).arg(line * 3));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(path));
    app.store().importFiles({QUrl::fromLocalFile(path)});
    // Reading: the recognising worker is up, or the reader stood in for
    // it has taken its job.
    const QString started = qEnvironmentVariable("KESTOVA_CHILD_MARK");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, started] {
        if (ReaderProcess::stayingWorkerId() > 0 || (!started.isEmpty() && QFileInfo::exists(started))) {
            poll.stop();
            announce("reading");
        }
    });
    poll.start(20);
    QApplication::exec();
}

// A launch whose start is cut short where a full disk cuts it: killed by
// the file size limit while it writes its lock.
TEST(Child, IsKilledWhileWritingItsLock)
{
    if (childRole() != QLatin1String("lock-cut"))
        GTEST_SKIP() << "runs as a child process";
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit none{};
    ::getrlimit(RLIMIT_FSIZE, &none);
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    SingleInstance cut(
        {qEnvironmentVariable("KESTOVA_CHILD_LOCK"), qEnvironmentVariable("KESTOVA_CHILD_SOCKET")});
    cut.start({}, std::chrono::milliseconds(0));
    announce("survived");
}

TEST(Child, OpensTheMainWindow)
{
    if (childRole() != QLatin1String("window"))
        GTEST_SKIP() << "runs as a child process";
    ManualClock clock;
    KestovaApp app(ledgerStore(std::make_shared<InMemorySecretStore>(), clock));
    MainWindow &window = app.mainWindow();
    window.show();
    // Let the window settle on its screen with its decorations.
    QCoreApplication::processEvents();
    const QRect opened = window.geometry();
    const QRect frame = window.frameGeometry();
    std::printf("KESTOVA window %d %d %d %d %d %d %d %d\n", opened.x(), opened.y(), opened.width(),
                opened.height(), frame.x(), frame.y(), frame.width(), frame.height());
    std::fflush(stdout);
    const QStringList place = qEnvironmentVariable("KESTOVA_CHILD_PLACE").split(u',', Qt::SkipEmptyParts);
    if (place.size() == 4)
        window.setGeometry(place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt());
    window.close();
}

// ---- The parent's side. ----

TEST(DesktopProcess, ATerminationSignalQuitsWithinFiveSecondsWithThePendingSaveOnDisk)
{
    const struct {
        int signal;
        bool prompt;
    } cases[] = {{SIGTERM, true}, {SIGINT, false}, {SIGHUP, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << c.signal << (c.prompt ? " during a keyring prompt" : ""));
        QProcessEnvironment env;
        env.insert(QStringLiteral("KESTOVA_CHILD_PROMPT"),
                   c.prompt ? QStringLiteral("1") : QStringLiteral("0"));
        const auto child =
            startChild(QStringLiteral("Child.QuitsOnATerminationSignal"), QStringLiteral("quit"), env);
        QByteArray seen;
        ASSERT_TRUE(awaitAnnouncement(*child, c.prompt ? "prompt" : "ready", seen)) << seen.constData();
        ::kill(pid_t(child->processId()), c.signal);
        ASSERT_TRUE(child->waitForFinished(5000)) << "still running 5 s after the signal";
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << (seen + child->readAllStandardOutput()).constData();
        ManualClock clock;
        EXPECT_EQ(merchantOnDisk(knownLedgerKey(), clock), QStringLiteral("Before the signal"));
    }
}

TEST(DesktopProcess, ATerminationSignalWithUnsavedChangesAsksAndASecondOneEndsTheWait)
{
    const QString folder =
        QFileInfo(EncryptedFilePersistence(knownLedgerKey(), nullptr).localLedgerURL()).path();
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "retried once the folder takes writes" : "never answered");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString mark = dir.filePath(QStringLiteral("answer"));
        QProcessEnvironment env;
        env.insert(QStringLiteral("KESTOVA_CHILD_MARK"), mark);
        const auto child = startChild(QStringLiteral("Child.AsksAboutUnsavedChangesOnATerminationSignal"),
                                      QStringLiteral("quit-unsaved"), env);
        QByteArray seen;
        ASSERT_TRUE(awaitAnnouncement(*child, "ready", seen)) << seen.constData();
        std::optional<ReadOnlyFolder> readOnly(std::in_place, folder);
        if (!readOnly->active())
            GTEST_SKIP() << "the ledger's folder cannot be made read-only here";
        ::kill(pid_t(child->processId()), SIGTERM);
        ASSERT_TRUE(awaitAnnouncement(*child, "asked", seen)) << seen.constData();
        if (answered) {
            readOnly.reset();
            QFile answer(mark);
            ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
        } else {
            ::kill(pid_t(child->processId()), SIGTERM);
        }
        ASSERT_TRUE(child->waitForFinished(60000));
        readOnly.reset();
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), answered ? 0 : 128 + SIGTERM)
            << (seen + child->readAllStandardOutput()).constData();
        ManualClock clock;
        EXPECT_EQ(merchantOnDisk(knownLedgerKey(), clock),
                  answered ? QStringLiteral("Typed before the signal") : QStringLiteral("Saved earlier"));
    }
}

// A termination signal while a receipt is read ends the process as soon as
// at any other time: the readers at work are stopped, not waited for.
TEST(DesktopProcess, ATerminationSignalWhileAPhotoIsReadEndsTheProcessAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A reader that takes its job and never answers; it goes with its parent.
    const QString silent = dir.filePath(QStringLiteral("silent-reader"));
    {
        QFile stub(silent);
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\n: > \"$KESTOVA_CHILD_MARK\"\ncat > /dev/null &\n"
                   "while kill -0 \"$PPID\" 2>/dev/null; do sleep 0.1; done\n");
    }
    ASSERT_TRUE(QFile::setPermissions(silent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const bool stoodIn : {true, false}) {
        SCOPED_TRACE(stoodIn ? "a reader that never answers" : "the reader recognising the page");
        if (!stoodIn && ReaderProcess::executable().isEmpty())
            continue;
        QProcessEnvironment env;
        if (stoodIn) {
            env.insert(QStringLiteral("KESTOVA_READER"), silent);
            env.insert(QStringLiteral("KESTOVA_CHILD_MARK"), dir.filePath(QStringLiteral("started")));
        }
        const auto child = startChild(QStringLiteral("Child.QuitsOnATerminationSignalWhileAPhotoIsRead"),
                                      QStringLiteral("quit-reading"), env);
        QByteArray seen;
        ASSERT_TRUE(awaitAnnouncement(*child, "reading", seen)) << seen.constData();
        ::kill(pid_t(child->processId()), SIGTERM);
        ASSERT_TRUE(child->waitForFinished(5000)) << "still running 5 s after the signal";
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << (seen + child->readAllStandardOutput()).constData();
    }
}

TEST(DesktopProcess, ASecondLaunchHandsItsFilesOverAndLeavesOneWindow)
{
    QSettings().clear();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SingleInstance::Paths paths = instancePaths(dir);
    ManualClock clock;
    KestovaApp app(ledgerStore(std::make_shared<InMemorySecretStore>(), clock));
    app.mainWindow().showMinimized();
    SingleInstance first(paths);
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QStringList received;
    QObject::connect(&first, &SingleInstance::activated, &app, [&](const QStringList &files) {
        received = files;
        app.activate(files);
    });

    secondLaunchHandsOver(paths, dir.path());
    // Paths arrive absolute, resolved in the second launch's folder.
    EXPECT_EQ(received,
              (QStringList{dir.filePath(QStringLiteral("receipt.pdf")), QStringLiteral("/tmp/a b.png")}));
    EXPECT_FALSE(app.mainWindow().isMinimized());
    int windows = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        windows += widget->isVisible() && widget->isWindow() ? 1 : 0;
    EXPECT_EQ(windows, 1);
    // Nobody signed in yet: the files wait.
    EXPECT_EQ(app.pendingImports(), received);
    app.mainWindow().close();
    PromptCancellation::reset();
}

TEST(DesktopProcess, TheNextLaunchAfterTheFirstEndedRunsTheApplication)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SingleInstance::Paths paths = instancePaths(dir);
    {
        SingleInstance first(paths);
        ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    }
    // A socket file left behind by a copy that did not end cleanly.
    QFile leftover(paths.socket);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    SingleInstance next(paths);
    EXPECT_EQ(next.start({}, std::chrono::milliseconds(0)), SingleInstance::Role::Primary);
}

// Only a lock a running copy holds means another copy. A lock that cannot be
// made or written (a read-only or full disk), or one left by a copy that has
// gone and cannot be cleared, says what is wrong, with the folder and the
// system's reason, and no other copy is asked for.
TEST(DesktopProcess, ALockThatCannotBeMadeOrWrittenIsNoRunningCopy)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("kestova.socket"));
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    const auto unavailable = [&](const QString &folder, std::initializer_list<int> errors, bool diskFull) {
        SingleInstance launch({folder + QStringLiteral("/.instance.lock"), socket});
        SingleInstance::Role role = SingleInstance::Role::Primary;
        {
            std::optional<FileSizeLimit> full;
            if (diskFull)
                full.emplace(0);
            role = launch.start({}, 0ms);
        }
        EXPECT_EQ(role, SingleInstance::Role::Unavailable);
        EXPECT_TRUE(launch.problem().contains(folder)) << launch.problem().toStdString();
        bool named = false;
        for (const int error : errors)
            named = named || launch.problem().contains(reason(error));
        EXPECT_TRUE(named) << launch.problem().toStdString();
        EXPECT_FALSE(QFileInfo::exists(socket)) << "listening without the lock";
    };

    {
        SCOPED_TRACE("the folder cannot be made");
        QFile blocker(dir.filePath(QStringLiteral("data")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        unavailable(dir.filePath(QStringLiteral("data/Kestova")), {ENOTDIR}, false);
    }
    const QString folder = dir.filePath(QStringLiteral("home/Kestova"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        SCOPED_TRACE("a full disk");
        unavailable(folder, {EFBIG}, true);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.instance.lock")));
    }
    {
        SCOPED_TRACE("a read-only folder: empty, with the lock of a copy that has gone, with an empty lock");
        QFile left(folder + QStringLiteral("/.instance.lock"));
        // Process ids stop below 2^22: this one runs nowhere.
        const QByteArray gone = "4999999\nkestova\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        for (const std::optional<QByteArray> &leftLock :
             {std::optional<QByteArray>(), std::optional(gone), std::optional(QByteArray())}) {
            if (leftLock) {
                ASSERT_TRUE(left.open(QIODevice::WriteOnly | QIODevice::Truncate));
                left.write(*leftLock);
                left.close();
                const timeval before[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
                ASSERT_EQ(::utimes(QFile::encodeName(left.fileName()).constData(), before), 0);
            }
            ReadOnlyFolder readOnly(folder);
            // Where no folder can be made read-only, the cases above still run.
            if (readOnly.active())
                unavailable(folder, {EACCES, EPERM, EROFS}, false);
        }
        QFile::remove(left.fileName());
    }
    {
        SCOPED_TRACE("a running copy's lock still means another copy");
        SingleInstance first({folder + QStringLiteral("/.instance.lock"), socket});
        ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
        SingleInstance second({folder + QStringLiteral("/.instance.lock"), socket});
        // This thread cannot answer for the first copy: no hand-over, but no
        // false reason either.
        EXPECT_EQ(second.start({}, 0ms), SingleInstance::Role::Unreachable);
        EXPECT_TRUE(second.problem().isEmpty());
    }
}

// A lock file that names no holder (empty or garbled) is another copy only
// while a running copy holds it. Left by a start that was killed before it
// had written the file, or by a power cut, it is taken over; one made a
// moment ago may be a launch about to hold it, and is left alone.
TEST(DesktopProcess, ALockNobodyHoldsThatNamesNoHolderIsTakenOver)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SingleInstance::Paths paths = instancePaths(dir);
    const QByteArray lock = QFile::encodeName(paths.lockFile);
    const auto leave = [&](const QByteArray &bytes) {
        QFile file(paths.lockFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // As the next launch finds it, some time after.
    const auto age = [&] {
        const timeval before[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimes(lock.constData(), before), 0);
    };

    {
        SCOPED_TRACE("left by a start killed while writing it");
        QProcessEnvironment env;
        env.insert(QStringLiteral("KESTOVA_CHILD_LOCK"), paths.lockFile);
        env.insert(QStringLiteral("KESTOVA_CHILD_SOCKET"), paths.socket);
        const auto cut =
            startChild(QStringLiteral("Child.IsKilledWhileWritingItsLock"), QStringLiteral("lock-cut"), env);
        ASSERT_TRUE(cut->waitForFinished(60000));
        ASSERT_EQ(cut->exitStatus(), QProcess::CrashExit) << cut->readAllStandardOutput().constData();
        ASSERT_TRUE(QFileInfo::exists(paths.lockFile));
        EXPECT_EQ(QFileInfo(paths.lockFile).size(), 0);
        age();
        SingleInstance next(paths);
        EXPECT_EQ(next.start({}, 0ms), SingleInstance::Role::Primary) << next.problem().toStdString();
    }
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\x01garbled")}) {
        SCOPED_TRACE(bytes.isEmpty() ? "empty, after a power cut" : "garbled");
        leave(bytes);
        age();
        expectALaunchWhileHeldFindsARunningCopy(paths);
        SingleInstance next(paths);
        EXPECT_EQ(next.start({}, 0ms), SingleInstance::Role::Primary) << next.problem().toStdString();
        qint64 pid = 0;
        QString host;
        QString application;
        QLockFile mine(paths.lockFile);
        EXPECT_TRUE(mine.getLockInfo(&pid, &host, &application));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
    }
    {
        // Whoever made it and does not hold it yet loses it to this launch,
        // and hands over to it once it finds the lock held.
        SCOPED_TRACE("made a moment ago");
        leave({});
        SingleInstance early(paths);
        EXPECT_EQ(early.start({}, 0ms), SingleInstance::Role::Primary) << early.problem().toStdString();
    }
}

namespace {

// Bytes this process has read through the system so far.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

// Whatever a lock nobody holds says of its holder (a live process of the
// same name, pid 1 as in a sandbox of its own, another computer), and
// however large it is, it is taken over, without reading it.
TEST(DesktopProcess, ALockIsAnotherCopyOnlyWhileAProcessHoldsIt)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SingleInstance::Paths paths = instancePaths(dir);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    // A holder named as the system names running processes: by their program.
    const auto named = [&](qint64 pid) {
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        return QByteArray::number(pid) + '\n' + QFileInfo(program).fileName().toUtf8() + '\n' + host + '\n';
    };
    const struct {
        const char *label;
        QByteArray bytes;
        qint64 size;
    } cases[] = {
        {"a live process of the same name", named(QCoreApplication::applicationPid()), 0},
        {"pid 1, as a copy in a sandbox of its own always is", "1\nkestova\n" + host + '\n', 0},
        {"another computer", "4242\nkestova\nelsewhere.example\n", 0},
        {"64 MB, nearly all a hole", QByteArray(), 64 << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        {
            QFile file(paths.lockFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
            if (c.size > 0) {
                ASSERT_TRUE(file.resize(c.size));
            }
        }
        expectALaunchWhileHeldFindsARunningCopy(paths);
        const qint64 before = bytesReadSoFar();
        SingleInstance next(paths);
        EXPECT_EQ(next.start({}, 0ms), SingleInstance::Role::Primary) << next.problem().toStdString();
        EXPECT_LT(bytesReadSoFar() - before, 1 << 20);
        // Its own until it ends.
        SingleInstance second(paths);
        EXPECT_EQ(second.start({}, 0ms), SingleInstance::Role::Unreachable);
    }
}

// A folder, a named pipe, a socket, a link (dangling or not) or a second
// name of another file where the lock belongs is refused at once in words:
// never waited on, never followed, never written through.
TEST(DesktopProcess, WhatIsNoFileOfItsOwnInTheLocksPlaceIsRefusedInWords)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SingleInstance::Paths paths = instancePaths(dir);
    const QByteArray lock = QFile::encodeName(paths.lockFile);
    const QString outside = dir.filePath(QStringLiteral("outside"));
    const QByteArray notes = "the user's notes";
    // The user's file that the hard link names too, readable by others.
    const auto plantOutside = [&] {
        QFile file(outside);
        return file.open(QIODevice::WriteOnly) && file.write(notes) == notes.size() &&
               file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther);
    };
    QLocalServer listening;
    const struct {
        const char *what;
        std::function<bool()> plant;
        bool outsideIsThere;
    } cases[] = {
        {"a folder", [&] { return ::mkdir(lock.constData(), 0700) == 0; }, false},
        {"a named pipe", [&] { return ::mkfifo(lock.constData(), 0600) == 0; }, false},
        {"a socket", [&] { return listening.listen(paths.lockFile); }, false},
        {"a link", [&] { return QFile::link(outside, paths.lockFile); }, false},
        {"a hard link",
         [&] {
             return plantOutside() && ::link(QFile::encodeName(outside).constData(), lock.constData()) == 0;
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant());
        SingleInstance launch(paths);
        EXPECT_EQ(launch.start({}, 0ms), SingleInstance::Role::Unavailable);
        EXPECT_TRUE(launch.problem().contains(paths.lockFile)) << launch.problem().toStdString();
        EXPECT_TRUE(launch.problem().contains(QLatin1String(c.what))) << launch.problem().toStdString();
        if (c.outsideIsThere) {
            EXPECT_EQ(readFile(outside), notes);
            EXPECT_EQ(fileMode(outside), 0644);
        } else {
            EXPECT_FALSE(QFileInfo::exists(outside));
        }
        EXPECT_FALSE(QFileInfo::exists(paths.socket)) << "listening without the lock";
        listening.close();
        QDir().rmdir(paths.lockFile);
        QFile::remove(paths.lockFile);
        QFile::remove(outside);
    }
}

namespace {

// Whether a process (this one included, through another opening) holds the
// lock at `path`.
bool lockIsHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

// The running copy's lock lives beside its ledger. Moved or removed with its
// folder while the copy runs, it is taken again at its name; a launch that
// comes first finds the lock free but the copy's socket answering, and hands
// over to it rather than replacing the socket and running beside it.
TEST(DesktopProcess, ARunningCopyKeepsItsLockAndSocketWhenItsFolderGoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("data/Kestova"));
    const SingleInstance::Paths paths{folder + QStringLiteral("/.instance.lock"),
                                      dir.filePath(QStringLiteral("kestova.socket"))};
    ManualClock clock;
    SingleInstance first(paths, nullptr, &clock);
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QStringList received;
    QObject::connect(&first, &SingleInstance::activated, [&](const QStringList &files) { received = files; });
    const auto holderIsThisProcess = [&] {
        qint64 pid = 0;
        QString host;
        QString application;
        return QLockFile(paths.lockFile).getLockInfo(&pid, &host, &application) &&
               pid == QCoreApplication::applicationPid();
    };

    {
        SCOPED_TRACE("moved away: taken again once the move is over");
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".moved")));
        ASSERT_TRUE(spinUntil([&] { return first.hasPendingRetake(); }));
        EXPECT_FALSE(lockIsHeld(paths.lockFile));
        clock.advance(SingleInstance::retakeDelay);
        EXPECT_TRUE(lockIsHeld(paths.lockFile));
        EXPECT_TRUE(holderIsThisProcess());
        // The file that went was let go.
        EXPECT_FALSE(lockIsHeld(folder + QStringLiteral(".moved/.instance.lock")));
    }
    {
        SCOPED_TRACE("removed: a launch before the retake hands over");
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(spinUntil([&] { return first.hasPendingRetake(); }));
        secondLaunchHandsOver(paths, dir.path());
        EXPECT_EQ(received.value(0), dir.filePath(QStringLiteral("receipt.pdf")));
        // The hand-over itself made this copy take its lock again.
        EXPECT_FALSE(first.hasPendingRetake());
        EXPECT_TRUE(lockIsHeld(paths.lockFile));
        EXPECT_TRUE(holderIsThisProcess());
        // Its socket is the one still listening.
        received.clear();
        QLocalSocket again;
        again.connectToServer(paths.socket);
        ASSERT_TRUE(again.waitForConnected(1000));
        again.write("{\"files\":[\"/tmp/later.pdf\"]}\n");
        EXPECT_TRUE(spinUntil([&] { return received == QStringList{QStringLiteral("/tmp/later.pdf")}; }));
    }
}

// The hand-over is one line of compact JSON answered "ok" and a line end,
// on a socket only the user may reach. A launch of any version speaks these
// bytes to a running copy of any other: a raw client to this one, and this
// launch to an older copy that answered through Qt's local server.
TEST(DesktopProcess, TheHandOverSpeaksTheSameBytesToEveryVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SingleInstance::Paths paths = instancePaths(dir);
    const QByteArray socketPath = QFile::encodeName(paths.socket);
    {
        SCOPED_TRACE("a running copy takes the bytes an older launch writes");
        SingleInstance first(paths);
        ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
        struct stat socketFile {};
        ASSERT_EQ(::lstat(socketPath.constData(), &socketFile), 0);
        EXPECT_TRUE(S_ISSOCK(socketFile.st_mode));
        EXPECT_EQ(socketFile.st_mode & 0777, 0700u);
        QStringList received;
        QObject::connect(&first, &SingleInstance::activated,
                         [&](const QStringList &files) { received = files; });

        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const auto closing = qScopeGuard([fd] { ::close(fd); });
        const timeval patience{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()) + 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        const QByteArray line = "{\"files\":[\"/tmp/old launch.pdf\",\"relative.pdf\"]}\n";
        ASSERT_EQ(::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL), ssize_t(line.size()));
        ASSERT_TRUE(spinUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QStringList{QStringLiteral("/tmp/old launch.pdf")})
            << "only absolute paths count";
        QByteArray answer;
        char chunk[16];
        for (ssize_t n = 0; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
            answer.append(chunk, n);
        EXPECT_EQ(answer, "ok\n") << "answered, then closed";
    }
    EXPECT_FALSE(QFileInfo::exists(paths.socket)) << "the socket goes with the copy";
    {
        SCOPED_TRACE("a launch hands over to an older running copy");
        QByteArray heard;
        std::atomic<bool> listening{false};
        std::unique_ptr<QThread> older(QThread::create([&] {
            QLocalServer server;
            server.setSocketOptions(QLocalServer::UserAccessOption);
            if (!server.listen(paths.socket))
                return;
            listening = true;
            if (!server.waitForNewConnection(30000))
                return;
            QLocalSocket *socket = server.nextPendingConnection();
            while (!socket->canReadLine() && socket->waitForReadyRead(30000)) {
            }
            heard = socket->readLine(SingleInstance::maxMessageBytes);
            socket->write("ok\n");
            socket->waitForBytesWritten(30000);
            socket->disconnectFromServer();
        }));
        older->start();
        ASSERT_TRUE(spinUntil([&] { return listening.load() || older->isFinished(); }));
        ASSERT_TRUE(listening.load());
        // The older copy holds the lock.
        const int held = ::open(QFile::encodeName(paths.lockFile).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const auto unlocking = qScopeGuard([held] { ::close(held); });
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        SingleInstance launch(paths);
        EXPECT_EQ(launch.start({QStringLiteral("/tmp/new launch.pdf")}), SingleInstance::Role::HandedOver);
        older->wait();
        EXPECT_EQ(heard, "{\"files\":[\"/tmp/new launch.pdf\"]}\n");
    }
}

// A socket path longer than the system's field for one (108 bytes with its
// end) is never copied past it: the first launch runs without a socket and
// says why, a later one ends with the same words.
TEST(DesktopProcess, ASocketPathTooLongForTheSystemIsAProblemInWords)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SingleInstance::Paths paths{dir.filePath(QStringLiteral("instance.lock")),
                                      dir.filePath(QString(120, u'd') + QStringLiteral("/kestova.socket"))};
    SingleInstance first(paths);
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary) << "the ledger is still this copy's";
    EXPECT_TRUE(first.problem().contains(paths.socket)) << first.problem().toStdString();
    EXPECT_TRUE(first.problem().contains(QStringLiteral("the system allows at most 107 for a socket")))
        << first.problem().toStdString();
    EXPECT_FALSE(QFileInfo::exists(paths.socket));

    SingleInstance second(paths);
    EXPECT_EQ(second.start({QStringLiteral("/tmp/a.pdf")}, 0ms), SingleInstance::Role::Unreachable);
    EXPECT_EQ(second.problem(), first.problem());
}

TEST(DesktopProcess, TheWindowFitsTheScreenAndNeverReturnsToOneThatIsGone)
{
    QSettings().clear();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Opened {
        QRect window;
        QRect frame;
    };
    const auto open = [&](const QString &platform, const QString &place = {}) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("KESTOVA_CHILD_PLACE"), place);
        const auto child =
            startChild(QStringLiteral("Child.OpensTheMainWindow"), QStringLiteral("window"), env);
        EXPECT_TRUE(child->waitForFinished(60000));
        const QByteArray seen = child->readAllStandardOutput();
        EXPECT_EQ(child->exitCode(), 0) << seen.constData();
        const qsizetype at = seen.indexOf("KESTOVA window ");
        const QList<QByteArray> n =
            at < 0 ? QList<QByteArray>() : seen.mid(at + 15).split('\n').value(0).split(' ');
        if (n.size() != 8)
            return Opened{};
        return Opened{{n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()},
                      {n[4].toInt(), n[5].toInt(), n[6].toInt(), n[7].toInt()}};
    };
    const auto describe = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    };

    // A large screen: the preferred 1280 × 860.
    const QString large = screensConfig(dir, {{QStringLiteral("large"), 0, 1440, 960}});
    EXPECT_EQ(open(large).window.size(), QSize(1280, 860));

    // A 1024 × 700 screen: the whole window, decorations included, on it.
    QSettings().clear();
    const QRect smallScreen(0, 0, 1024, 700);
    const QString small = screensConfig(dir, {{QStringLiteral("small"), 0, 1024, 700}});
    const Opened fitted = open(small);
    EXPECT_TRUE(smallScreen.contains(fitted.frame)) << describe(fitted.frame);

    // A size and place set by the user come back at the next start.
    QSettings().clear();
    const QString both = screensConfig(
        dir, {{QStringLiteral("small"), 0, 1024, 700}, {QStringLiteral("large"), 1024, 1440, 960}});
    open(both, QStringLiteral("1100,120,1100,760"));
    EXPECT_EQ(open(both).window, QRect(1100, 120, 1100, 760));

    // Closed there, then the second screen is unplugged: it opens on the one left.
    open(both, QStringLiteral("1100,120,1100,760"));
    const Opened back = open(small);
    EXPECT_TRUE(smallScreen.contains(back.frame)) << describe(back.frame);
    QSettings().clear();
}
