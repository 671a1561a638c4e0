// The reader worker lives no longer than the application that started it:
// a job left running after the application is gone would hold the processor
// and memory for nobody.
#include "kestova/recognition/ReaderProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kestova;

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
