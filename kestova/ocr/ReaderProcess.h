#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

namespace kestova {

// Runs the risky steps of reading a receipt (parsing and rendering a PDF,
// decoding an image, recognising text) in a separate worker process,
// "kestova-reader". A PDF library or a recogniser call cannot be interrupted
// from inside, and a hostile file can make either take minutes or gigabytes;
// a process can be bounded from outside: its address space is limited, it is
// killed at its deadline or on cancel, and whatever it leaks goes with it.
//
// A job message goes in on the worker's standard input, its reply message
// comes back on its standard output. A fresh worker takes one job and ends;
// the staying worker takes one job after the other, so that what it loads
// (the recognition engine and the line reader, which take longer to load
// than a receipt takes to read) is loaded once. The staying worker is killed
// like a fresh one at a deadline, on cancel and when it fails; the next job
// starts another. Without the worker program (a build that did not make it)
// no job runs: the engine lives in the worker alone (see ReaderWorker), and
// a warning says so once.
//
// This is the side that starts workers and speaks to them; the worker's
// side is ReaderWorker, in the reader program alone.
class ReaderProcess {
public:
    struct Message {
        QJsonObject header; // "job" names the job; the rest are its arguments
        QByteArray payload; // pixels, when the job carries an image
    };

    // Unavailable: there is no worker program to run the job.
    enum class Status { Done, TimedOut, Cancelled, Failed, Unavailable };
    struct Outcome {
        Status status = Status::Failed;
        Message reply;
        QString problem; // why it failed, for the log
    };

    // Address space the worker may add to what it has at start-up: room for
    // a 40-megapixel image, its grey copy and the recogniser's models.
    static constexpr qint64 workerMemoryBytes = qint64(3) << 30;
    // The largest reply read back (a rendered page or a decoded image).
    static constexpr qint64 maxReplyBytes = qint64(256) << 20;
    // The largest message header either side accepts.
    static constexpr qint64 maxHeaderBytes = 64 * 1024 * 1024;
    // The parent's process id, as the worker should see it.
    static constexpr char parentVariable[] = "KESTOVA_READER_PARENT";
    // The argument that starts a worker serving one job after the other.
    static constexpr char stayArgument[] = "--stay";

    // The worker program: $KESTOVA_READER, else "kestova-reader" next to
    // this program's own file or in its installed place
    // (../libexec/kestova), else the one the build made. Empty when none
    // exists.
    static QString executable();
    // Tests pin the worker program, or "" for none (every job is then
    // Unavailable).
    static void setExecutable(std::optional<QString> path);

    // Fresh: a worker for this job alone (for the steps that parse a file).
    // Staying: the worker that stays loaded between jobs (for recognition,
    // which gets decoded pixels); jobs take turns on it.
    enum class Worker { Fresh, Staying };

    // Runs one job in a worker and waits for its reply, at most `limit`,
    // stopping early when `cancel` turns true. Any thread.
    static Outcome run(const Message &job, std::chrono::milliseconds limit,
                       const std::atomic<bool> *cancel = nullptr, Worker worker = Worker::Fresh);
    // The process id of the staying worker; 0 while there is none.
    static qint64 stayingWorkerId();

    // The environment a worker starts in: this process's, with the limits
    // and the parent's process id the worker checks at start.
    static QProcessEnvironment workerEnvironment();

    // --- the wire form -----------------------------------------------------
    static QByteArray encode(const Message &message);
    static std::optional<Message> decode(const QByteArray &bytes);
    // The length of the message that `bytes` begin with, once both its
    // length fields have come; -1 when either is beyond the bounds of a
    // message.
    static std::optional<qint64> framedLength(QByteArrayView bytes);
    static void putImage(Message &message, const QImage &image);
    // The image a message carries; none when absent or malformed.
    static std::optional<QImage> image(const Message &message);
};

} // namespace kestova
