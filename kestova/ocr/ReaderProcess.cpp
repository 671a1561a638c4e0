#include "kestova/ocr/ReaderProcess.h"

#include "kestova/ocr/VisionOCRService.h"

#include "nelka/ProgramLocation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>
#include <QWaitCondition>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace kestova {

namespace {

// How often a waiting parent looks at the deadline and the cancel flag.
constexpr int pollMs = 20;

// Set when the application object goes: the jobs under way stop at once
// (their workers are killed) and no new one starts. Whatever read a receipt
// then is waited for on the way out, and a job left to run would hold the
// end of the process until its own limit.
std::atomic<bool> g_closing{false};

ReaderProcess::Outcome closingOutcome()
{
    return {ReaderProcess::Status::Cancelled, {}, QStringLiteral("the application is closing")};
}

QMutex &executableMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<QString> &pinnedExecutable()
{
    static std::optional<QString> pinned;
    return pinned;
}

QString findExecutable()
{
    const QString fromEnvironment = qEnvironmentVariable("KESTOVA_READER");
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).isExecutable() ? fromEnvironment : QString();
    // From the program's own file: started through the dynamic loader, the
    // application's directory is the loader's.
    const QString program = nelka::ProgramLocation::directory();
    if (!program.isEmpty()) {
        for (const QString &candidate :
             {program + QStringLiteral("/kestova-reader"),
              QDir::cleanPath(program + QStringLiteral("/../libexec/kestova/kestova-reader"))}) {
            if (QFileInfo(candidate).isExecutable())
                return candidate;
        }
    }
#ifdef KESTOVA_READER_BUILD_PATH
    if (QFileInfo(QStringLiteral(KESTOVA_READER_BUILD_PATH)).isExecutable())
        return QStringLiteral(KESTOVA_READER_BUILD_PATH);
#endif
    return QString();
}

// The worker that stays loaded between jobs (see ReaderProcess::run). One
// thread of its own starts it, feeds it and ends it: a worker ends with the
// thread that started it (its parent-death signal follows that thread), so
// that thread lives as long as the worker should. Jobs from any thread are
// queued for it and carried out one at a time.
class StayingWorker {
public:
    // Loading the engine and the line reader costs more than reading a
    // receipt; a worker idle this long gives their memory back.
    static constexpr int idleMs = 120'000;
    // A fresh worker after this many jobs: whatever the engine holds on to
    // from one receipt to the next does not pile up.
    static constexpr int jobsPerWorker = 100;

    static StayingWorker &shared()
    {
        // Never destroyed: its thread may still be waiting on it at exit.
        static StayingWorker *worker = new StayingWorker;
        return *worker;
    }

    ReaderProcess::Outcome run(const ReaderProcess::Message &job, std::chrono::milliseconds limit,
                               const std::atomic<bool> *cancel)
    {
        // The limit counts from here: time spent waiting for the job ahead
        // is the caller's time too.
        Request request{&job, QDeadlineTimer(limit), cancel, {}, false};
        QMutexLocker lock(&m_mutex);
        if (g_closing)
            return closingOutcome();
        if (!m_thread) {
            m_stopping = false;
            m_thread = QThread::create([this] { serve(); });
            m_thread->start();
        }
        m_queue.push_back(&request);
        m_wake.wakeAll();
        // Jobs take turns: one waits here at most as long as the job ahead
        // of it may run (the app lets one recognition run at a time).
        while (!request.done)
            m_answered.wait(&m_mutex);
        return std::move(request.outcome);
    }

    qint64 processId()
    {
        QMutexLocker lock(&m_mutex);
        return m_processId;
    }

    // Ends the worker and its thread, after the job under way: that one
    // stops at once when the application is closing, which is when this is
    // called.
    void stop()
    {
        QThread *thread = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_wake.wakeAll();
            thread = m_thread;
        }
        if (thread && thread->wait(10'000)) {
            QMutexLocker lock(&m_mutex);
            delete m_thread;
            m_thread = nullptr;
        }
    }

private:
    struct Request {
        const ReaderProcess::Message *job;
        QDeadlineTimer deadline;
        const std::atomic<bool> *cancel;
        ReaderProcess::Outcome outcome;
        bool done;
    };

    // Why the job must stop now, if it must.
    static std::optional<ReaderProcess::Outcome> interruption(const Request &request)
    {
        using Status = ReaderProcess::Status;
        if (g_closing)
            return closingOutcome();
        if (request.cancel && request.cancel->load())
            return ReaderProcess::Outcome{Status::Cancelled, {}, QStringLiteral("cancelled")};
        if (request.deadline.hasExpired())
            return ReaderProcess::Outcome{Status::TimedOut, {}, QStringLiteral("the reader ran out of time")};
        return std::nullopt;
    }

    void answer(Request *request, ReaderProcess::Outcome outcome)
    {
        QMutexLocker lock(&m_mutex);
        request->outcome = std::move(outcome);
        request->done = true;
        m_answered.wakeAll();
    }

    // The worker thread's loop.
    void serve()
    {
        std::unique_ptr<QProcess> worker;
        int jobs = 0;
        QMutexLocker lock(&m_mutex);
        while (!m_stopping) {
            if (m_queue.empty()) {
                if (!m_wake.wait(&m_mutex, QDeadlineTimer(idleMs)) && m_queue.empty() && worker) {
                    lock.unlock();
                    end(worker, false);
                    lock.relock();
                }
                continue;
            }
            Request *request = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            // A worker that ended since its last job (killed from outside,
            // say) is mostly seen here.
            if (worker &&
                (worker->waitForFinished(0) || worker->state() != QProcess::Running || jobs >= jobsPerWorker))
                end(worker, false);
            ReaderProcess::Outcome outcome;
            // Twice at most: a job lost to a worker that had served others
            // and ended before it answered (its end not yet seen above) goes
            // to a fresh one; a fresh worker's end is the job's own doing.
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (!worker) {
                    jobs = 0;
                    worker = start(outcome);
                }
                if (!worker)
                    break;
                const bool served = jobs > 0;
                bool ended = false;
                outcome = exchange(*worker, *request, ended);
                ++jobs;
                if (outcome.status == ReaderProcess::Status::Done)
                    break;
                // A worker stopped mid-job, or one whose answer went wrong,
                // is not trusted with the next.
                end(worker, true);
                if (!ended || !served)
                    break;
            }
            answer(request, std::move(outcome));
            lock.relock();
        }
        while (!m_queue.empty()) {
            Request *request = m_queue.front();
            m_queue.pop_front();
            request->outcome = {
                ReaderProcess::Status::Failed, {}, QStringLiteral("the application is closing")};
            request->done = true;
        }
        m_answered.wakeAll();
        lock.unlock();
        // The application is closing: the worker holds nothing to finish,
        // and its own teardown (the engine and the line reader let go) is no
        // reason for the quit to wait.
        end(worker, g_closing);
    }

    std::unique_ptr<QProcess> start(ReaderProcess::Outcome &failure)
    {
        auto worker = std::make_unique<QProcess>();
        worker->setProcessEnvironment(ReaderProcess::workerEnvironment());
        worker->setProcessChannelMode(QProcess::SeparateChannels);
        worker->setStandardErrorFile(QProcess::nullDevice());
        worker->start(ReaderProcess::executable(), {QString::fromLatin1(ReaderProcess::stayArgument)},
                      QIODevice::ReadWrite);
        if (!worker->waitForStarted(10'000)) {
            failure = {ReaderProcess::Status::Failed,
                       {},
                       QStringLiteral("the reader could not start: ") + worker->errorString()};
            return nullptr;
        }
        QMutexLocker lock(&m_mutex);
        m_processId = worker->processId();
        return worker;
    }

    // Ends the worker: told to (its input closes and it finishes its loop),
    // or killed when `now`.
    void end(std::unique_ptr<QProcess> &worker, bool now)
    {
        if (!worker)
            return;
        if (!now) {
            worker->closeWriteChannel();
            if (!worker->waitForFinished(2'000))
                now = true;
        }
        if (now) {
            worker->kill();
            worker->waitForFinished(5'000);
        }
        worker.reset();
        QMutexLocker lock(&m_mutex);
        m_processId = 0;
    }

    // Sets `ended` when the worker ended before it answered.
    ReaderProcess::Outcome exchange(QProcess &worker, const Request &request, bool &ended)
    {
        using Status = ReaderProcess::Status;
        const auto interrupted = [&request] { return interruption(request); };
        if (auto out = interrupted())
            return *out;
        worker.write(ReaderProcess::encode(*request.job));
        while (worker.bytesToWrite() > 0 && worker.state() == QProcess::Running) {
            worker.waitForBytesWritten(pollMs);
            if (auto out = interrupted())
                return *out;
        }
        QByteArray reply;
        while (true) {
            reply += worker.readAllStandardOutput();
            if (const std::optional<qint64> length = ReaderProcess::framedLength(reply)) {
                if (*length < 0 || reply.size() > *length)
                    return {Status::Failed, {}, QStringLiteral("the reader's reply is malformed")};
                if (reply.size() == *length) {
                    std::optional<ReaderProcess::Message> message = ReaderProcess::decode(reply);
                    if (!message)
                        return {Status::Failed, {}, QStringLiteral("the reader's reply is malformed")};
                    return {Status::Done, std::move(*message), {}};
                }
            }
            if (worker.state() != QProcess::Running) {
                ended = true;
                return {Status::Failed,
                        {},
                        QStringLiteral("the reader stopped (out of memory, or the file crashed it)")};
            }
            worker.waitForReadyRead(pollMs);
            if (auto out = interrupted())
                return *out;
        }
    }

    QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_answered;
    std::deque<Request *> m_queue;
    QThread *m_thread = nullptr;
    qint64 m_processId = 0;
    bool m_stopping = false;
};

// Ties the readers to the application object: when it goes (its post
// routines run before it waits for its worker threads), the jobs under way
// stop and the staying worker ends.
void closeWithApplication()
{
    static QMutex mutex;
    static const QCoreApplication *tied = nullptr;
    QMutexLocker lock(&mutex);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app == tied)
        return;
    tied = app;
    g_closing = false;
    qAddPostRoutine([] {
        g_closing = true;
        StayingWorker::shared().stop();
        QMutexLocker lock(&mutex);
        tied = nullptr;
    });
}

} // namespace

QString ReaderProcess::executable()
{
    QMutexLocker lock(&executableMutex());
    if (pinnedExecutable())
        return *pinnedExecutable();
    static const QString found = findExecutable();
    return found;
}

void ReaderProcess::setExecutable(std::optional<QString> path)
{
    QMutexLocker lock(&executableMutex());
    pinnedExecutable() = std::move(path);
}

QProcessEnvironment ReaderProcess::workerEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each malloc arena reserves address space; a few keep the limit for data.
    environment.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The engine's worker threads spin while they wait for each other; on a
    // busy computer that made a receipt take many times as long as reading it
    // on one thread. Kept as the user set it, when they did.
    if (!environment.contains(QStringLiteral("OMP_THREAD_LIMIT")))
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(ReaderProcess::parentVariable), QString::number(::getpid()));
    return environment;
}

ReaderProcess::Outcome ReaderProcess::run(const Message &job, std::chrono::milliseconds limit,
                                          const std::atomic<bool> *cancel, Worker worker)
{
    const QString program = executable();
    // The application itself holds no recognition engine and no decoder of
    // its own for the files it hands the reader: without the reader nothing
    // is read, and the caller says so.
    if (program.isEmpty()) {
        static std::once_flag warned;
        std::call_once(warned, [] { qWarning("kestova-reader is missing: receipts cannot be read"); });
        return Outcome{
            Status::Unavailable, {}, QStringLiteral("the reader program kestova-reader is missing")};
    }
    closeWithApplication();
    if (g_closing)
        return closingOutcome();
    if (worker == Worker::Staying)
        return StayingWorker::shared().run(job, limit, cancel);

    QProcess process;
    process.setProcessEnvironment(workerEnvironment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {}, QIODevice::ReadWrite);
    if (!process.waitForStarted(10'000))
        return Outcome{
            Status::Failed, {}, QStringLiteral("the reader could not start: ") + process.errorString()};

    const QDeadlineTimer deadline(limit);
    const auto stop = [&process](Status status, QString why) {
        process.kill();
        process.waitForFinished(5'000);
        return Outcome{status, {}, std::move(why)};
    };
    const auto interrupted = [&]() -> std::optional<Outcome> {
        if (g_closing)
            return stop(Status::Cancelled, QStringLiteral("the application is closing"));
        if (cancel && cancel->load())
            return stop(Status::Cancelled, QStringLiteral("cancelled"));
        if (deadline.hasExpired())
            return stop(Status::TimedOut, QStringLiteral("the reader ran out of time"));
        if (process.bytesAvailable() > maxReplyBytes + maxHeaderBytes)
            return stop(Status::Failed, QStringLiteral("the reader's reply is too large"));
        return std::nullopt;
    };

    process.write(encode(job));
    while (process.bytesToWrite() > 0 && process.state() == QProcess::Running) {
        process.waitForBytesWritten(pollMs);
        if (auto out = interrupted())
            return *out;
    }
    process.closeWriteChannel();
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(pollMs);
        if (auto out = interrupted())
            return *out;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Outcome{
            Status::Failed, {}, QStringLiteral("the reader stopped (out of memory, or the file crashed it)")};
    std::optional<Message> reply = decode(process.readAllStandardOutput());
    if (!reply)
        return Outcome{Status::Failed, {}, QStringLiteral("the reader's reply is malformed")};
    return Outcome{Status::Done, std::move(*reply), {}};
}

qint64 ReaderProcess::stayingWorkerId()
{
    return StayingWorker::shared().processId();
}

std::optional<qint64> ReaderProcess::framedLength(QByteArrayView bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes.constData());
    if (headerSize > maxHeaderBytes)
        return -1;
    if (bytes.size() < qint64(headerSize) + 12)
        return std::nullopt;
    const quint64 payloadSize = qFromLittleEndian<quint64>(bytes.constData() + 4 + headerSize);
    if (payloadSize > quint64(maxReplyBytes))
        return -1;
    return qint64(headerSize) + 12 + qint64(payloadSize);
}

QByteArray ReaderProcess::encode(const Message &message)
{
    const QByteArray header = QJsonDocument(message.header).toJson(QJsonDocument::Compact);
    QByteArray out;
    out.reserve(4 + header.size() + 8 + message.payload.size());
    char length[8];
    qToLittleEndian(quint32(header.size()), length);
    out.append(length, 4);
    out.append(header);
    qToLittleEndian(quint64(message.payload.size()), length);
    out.append(length, 8);
    out.append(message.payload);
    return out;
}

std::optional<ReaderProcess::Message> ReaderProcess::decode(const QByteArray &bytes)
{
    if (bytes.size() < 12)
        return std::nullopt;
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes.constData());
    if (headerSize > maxHeaderBytes || qint64(headerSize) + 12 > bytes.size())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument header = QJsonDocument::fromJson(bytes.mid(4, headerSize), &error);
    if (error.error != QJsonParseError::NoError || !header.isObject())
        return std::nullopt;
    const quint64 payloadSize = qFromLittleEndian<quint64>(bytes.constData() + 4 + headerSize);
    if (payloadSize != quint64(bytes.size()) - 12 - headerSize)
        return std::nullopt;
    return Message{header.object(), bytes.mid(12 + headerSize)};
}

void ReaderProcess::putImage(Message &message, const QImage &source)
{
    // A few plain formats cross the pipe; anything else travels as ARGB.
    QImage image = source;
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
        break;
    default:
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    message.header.insert(QStringLiteral("width"), image.width());
    message.header.insert(QStringLiteral("height"), image.height());
    message.header.insert(QStringLiteral("format"), int(image.format()));
    message.header.insert(QStringLiteral("bytesPerLine"), qint64(image.bytesPerLine()));
    message.header.insert(QStringLiteral("dpmX"), image.dotsPerMeterX());
    message.header.insert(QStringLiteral("dpmY"), image.dotsPerMeterY());
    message.payload = QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
}

std::optional<QImage> ReaderProcess::image(const Message &message)
{
    const QJsonObject &h = message.header;
    const int width = h.value(QStringLiteral("width")).toInt(0);
    const int height = h.value(QStringLiteral("height")).toInt(0);
    const auto format = QImage::Format(h.value(QStringLiteral("format")).toInt(0));
    const qint64 sourceLine = h.value(QStringLiteral("bytesPerLine")).toInteger(0);
    if (width < 1 || height < 1 || qint64(width) * height > VisionOCRService::maxImagePixels ||
        (format != QImage::Format_Grayscale8 && format != QImage::Format_RGB32 &&
         format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied &&
         format != QImage::Format_RGBA8888))
        return std::nullopt;
    const qint64 pixelBytes = format == QImage::Format_Grayscale8 ? 1 : 4;
    if (sourceLine < width * pixelBytes || sourceLine * height != message.payload.size())
        return std::nullopt;
    QImage image(width, height, format);
    if (image.isNull())
        return std::nullopt;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), message.payload.constData() + y * sourceLine,
                    size_t(width * pixelBytes));
    image.setDotsPerMeterX(h.value(QStringLiteral("dpmX")).toInt(image.dotsPerMeterX()));
    image.setDotsPerMeterY(h.value(QStringLiteral("dpmY")).toInt(image.dotsPerMeterY()));
    return image;
}

} // namespace kestova
