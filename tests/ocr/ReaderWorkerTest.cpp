// The reader worker lives no longer than the application that started it:
// a job left running after the application is gone would hold the processor
// and memory for nobody.
#include "kestova/ocr/ReaderProcess.h"

#include "app/ChildProcess.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestova;
using namespace kestova::test;

// A worker that finds at start that the process which started it is not the
// one that asked for it (its parent died before it could ask to follow it)
// ends without reading a job; one started by its parent goes on to read it.
TEST(ReaderWorker, ChecksAtStartThatItsParentIsStillThere)
{
    ASSERT_FALSE(ReaderProcess::executable().isEmpty());
    const struct {
        const char *name;
        QString parent;
        int exitCode;
    } cases[] = {
        {"started by its parent", QString::number(QCoreApplication::applicationPid()), 4},
        {"its parent already gone", QStringLiteral("1"), 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = ReaderProcess::workerEnvironment();
        environment.insert(QStringLiteral("KESTOVA_READER_PARENT"), c.parent);
        QProcess worker;
        worker.setProcessEnvironment(environment);
        worker.start(ReaderProcess::executable(), {});
        ASSERT_TRUE(worker.waitForStarted());
        // An empty job: the worker that goes on reads its end and refuses it.
        worker.closeWriteChannel();
        ASSERT_TRUE(worker.waitForFinished(60'000));
        EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(worker.exitCode(), c.exitCode);
    }
}

// The application's side in the test below: it starts a worker the way the
// application does (from a pool thread, in the worker's environment), tells
// the test its process id and waits to be killed. The worker's standard input
// is a pipe the test holds open, so the worker waits for its job however long
// it takes, and only its parent's end can stop it.
TEST(Child, StartsAReaderAndWaitsToBeKilled)
{
    if (childRole() != QLatin1String("reader-parent"))
        GTEST_SKIP() << "runs as a child process";
    std::atomic<qint64> worker{0};
    QThreadPool::globalInstance()->start([&worker] {
        QProcess process;
        process.setProcessEnvironment(ReaderProcess::workerEnvironment());
        process.setStandardInputFile(qEnvironmentVariable("KESTOVA_CHILD_INPUT"));
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(ReaderProcess::executable(), {});
        if (!process.waitForStarted())
            return;
        worker = process.processId();
        process.waitForFinished(-1);
    });
    ASSERT_TRUE(spinUntil([&] { return worker.load() != 0; }, 60000));
    announce(QByteArray("reader " + QByteArray::number(worker.load())).constData());
    QThreadPool::globalInstance()->waitForDone();
}

// Killed outright, the application can clean nothing up: the worker must see
// to its own end, whatever it is doing.
TEST(ReaderWorker, EndsWhenTheApplicationIsKilled)
{
    ASSERT_FALSE(ReaderProcess::executable().isEmpty());
    // The worker's input: a pipe this test holds open for writing (and
    // reading, so opening it does not wait for the worker).
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("input")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int input = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(input, 0);
    const auto closeInput = qScopeGuard([input] { ::close(input); });
    // The orphaned worker comes to this process, which can then tell that it
    // ended (and how) rather than finding a process that is gone but unreaped.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const auto noLongerReaper = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });

    QProcessEnvironment env;
    env.insert(QStringLiteral("KESTOVA_CHILD_INPUT"), QString::fromLocal8Bit(fifo));
    const auto parent = startChild(QStringLiteral("Child.StartsAReaderAndWaitsToBeKilled"),
                                   QStringLiteral("reader-parent"), env);
    // "KESTOVA reader <pid>"
    QByteArray seen;
    const QByteArray said("KESTOVA reader ");
    ASSERT_TRUE(spinUntil(
        [&] {
            seen += parent->readAllStandardOutput();
            return seen.contains(said) && seen.indexOf('\n', seen.indexOf(said)) > 0;
        },
        60000))
        << seen.constData();
    const qsizetype at = seen.indexOf(said) + said.size();
    const pid_t worker = pid_t(seen.mid(at, seen.indexOf('\n', at) - at).toLongLong());
    ASSERT_GT(worker, 0) << seen.constData();

    // Once the worker has taken a byte it is past its start and waits for
    // the rest of its job.
    ASSERT_EQ(::write(input, "x", 1), 1);
    int unread = 1;
    ASSERT_TRUE(spinUntil([&] { return ::ioctl(input, FIONREAD, &unread) == 0 && unread == 0; }, 60000));

    ::kill(pid_t(parent->processId()), SIGKILL);
    ASSERT_TRUE(parent->waitForFinished(60000));
    // Ends promptly, not when it would have finished its work.
    int status = 0;
    const bool ended = spinUntil([&] { return ::waitpid(worker, &status, WNOHANG) == worker; }, 1000);
    if (!ended) {
        ::kill(worker, SIGKILL);
        ::waitpid(worker, nullptr, 0);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(status));
}
