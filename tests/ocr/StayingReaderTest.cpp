// The reader process that stays loaded between recognitions: jobs take turns
// on one worker, and a worker that runs out of time, is cancelled or dies is
// replaced for the next job without losing it.
#include "kestova/ocr/ReaderProcess.h"

#include "OcrFixtures.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

using Status = ReaderProcess::Status;

ReaderProcess::Message recognitionJob(const QImage &image)
{
    ReaderProcess::Message job;
    job.header = {{QStringLiteral("job"), QStringLiteral("recognize")},
                  {QStringLiteral("languages"), QJsonArray{QStringLiteral("en-US")}},
                  {QStringLiteral("pass"), QStringLiteral("document")}};
    ReaderProcess::putImage(job, image);
    return job;
}

ReaderProcess::Outcome readInStayingWorker(const ReaderProcess::Message &job,
                                           std::chrono::milliseconds limit = 120s,
                                           const std::atomic<bool> *cancel = nullptr)
{
    return ReaderProcess::run(job, limit, cancel, ReaderProcess::Worker::Staying);
}

QString transcript(const ReaderProcess::Outcome &outcome)
{
    return outcome.reply.header.value(QStringLiteral("transcript")).toString();
}

} // namespace

TEST(StayingReader, JobsShareOneWorkerAndOneStoppedOrDeadIsReplaced)
{
    if (ReaderProcess::executable().isEmpty())
        GTEST_SKIP() << "no kestova-reader in this build";
    const ReaderProcess::Message receipt = recognitionJob(paintReceipt(sampleReceipt()));

    // Two receipts, one worker, the same reading.
    const ReaderProcess::Outcome first = readInStayingWorker(receipt);
    ASSERT_EQ(first.status, Status::Done) << first.problem.toStdString();
    EXPECT_TRUE(transcript(first).contains(QStringLiteral("TOTAL"))) << transcript(first).toStdString();
    const qint64 worker = ReaderProcess::stayingWorkerId();
    ASSERT_GT(worker, 0);
    const ReaderProcess::Outcome second = readInStayingWorker(receipt);
    EXPECT_EQ(second.status, Status::Done);
    EXPECT_EQ(transcript(second), transcript(first));
    EXPECT_EQ(ReaderProcess::stayingWorkerId(), worker);

    // A job the worker answers with an error leaves it in place.
    const ReaderProcess::Outcome refused =
        readInStayingWorker({{{QStringLiteral("job"), QStringLiteral("recognize")}}, {}});
    EXPECT_EQ(refused.status, Status::Done);
    EXPECT_TRUE(refused.reply.header.contains(QStringLiteral("error")));
    EXPECT_EQ(ReaderProcess::stayingWorkerId(), worker);

    // Out of time: the worker goes, and the next job starts another.
    EXPECT_EQ(readInStayingWorker(receipt, 0ms).status, Status::TimedOut);
    EXPECT_EQ(ReaderProcess::stayingWorkerId(), 0);
    ASSERT_EQ(readInStayingWorker(receipt).status, Status::Done);
    const qint64 afterTimeout = ReaderProcess::stayingWorkerId();
    EXPECT_NE(afterTimeout, worker);

    // Cancelled while the worker reads a long receipt: killed at once.
    QList<ReceiptRow> rows;
    for (int i = 0; i < 40; ++i)
        rows.append(ReceiptRow{QStringLiteral("Item number %1").arg(i), QStringLiteral("%1.25").arg(i)});
    std::atomic<bool> cancel{false};
    std::atomic<bool> sent{false};
    std::thread reading([&] {
        sent = true;
        EXPECT_EQ(readInStayingWorker(recognitionJob(paintReceipt(rows)), 120s, &cancel).status,
                  Status::Cancelled);
    });
    while (!sent)
        std::this_thread::yield();
    cancel = true;
    reading.join();
    EXPECT_EQ(ReaderProcess::stayingWorkerId(), 0);
    EXPECT_NE(::kill(pid_t(afterTimeout), 0), 0) << "the cancelled worker is gone";

    // Killed from outside between two receipts: the next receipt is read
    // by a fresh worker, not lost to the dead one.
    ASSERT_EQ(readInStayingWorker(receipt).status, Status::Done);
    const qint64 doomed = ReaderProcess::stayingWorkerId();
    ASSERT_EQ(::kill(pid_t(doomed), SIGKILL), 0);
    const ReaderProcess::Outcome afterDeath = readInStayingWorker(receipt);
    EXPECT_EQ(afterDeath.status, Status::Done) << afterDeath.problem.toStdString();
    EXPECT_EQ(transcript(afterDeath), transcript(first));
    EXPECT_NE(ReaderProcess::stayingWorkerId(), doomed);
}
