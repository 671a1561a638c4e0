/*
 * Runs receipt reading jobs in a separate kestova-reader process, and also serves those jobs
 * inside that process. The jobs are reading a PDF's text layer, rendering a page, decoding an
 * image and recognising text. Each message is a JSON header plus a raw payload, framed by encode
 * and decode. On the parent side, run() starts the worker, writes one encoded job, closes the
 * worker's stdin, and polls for cancellation, the deadline and an oversized reply until the worker
 * exits. On the worker side, serve() caps the address space, reads stdin to its end, passes the
 * decoded job to handle() and writes one reply. Images cross the pipe through the putImage/image
 * pair.
 */
#include "kestova/recognition/ReaderProcess.h"

#include "kestova/recognition/TesseractRecognizer.h"
#include "kestova/recognition/VisionOCRService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kestova {

namespace {

// The largest header decode accepts; it is also added to maxReplyBytes to form the whole-message
// cap in run() and serve().
constexpr qint64 maxHeaderBytes = 64 * 1024 * 1024;
// The parent's process id, as the worker should see it.
constexpr char parentVariable[] = "KESTOVA_READER_PARENT";
// How often a waiting parent looks at the deadline and the cancel flag.
constexpr int pollMs = 20;

// Guards both the pinned path and the first search in executable().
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

// Search order is KESTOVA_READER, then kestova-reader beside the application, then the build path.
// A set but non-executable KESTOVA_READER gives empty with no fallback, and empty means no reader
// was found.
QString findExecutable()
{
    const QString fromEnvironment = qEnvironmentVariable("KESTOVA_READER");
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).isExecutable() ? fromEnvironment : QString();
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/kestova-reader");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef KESTOVA_READER_BUILD_PATH
    if (QFileInfo(QStringLiteral(KESTOVA_READER_BUILD_PATH)).isExecutable())
        return QStringLiteral(KESTOVA_READER_BUILD_PATH);
#endif
    return QString();
}

QJsonArray boxArray(const nelka::NelkaBox &b)
{
    return QJsonArray{b.x, b.y, b.w, b.h};
}

// Each line becomes [transcript, x, y, w, h]. Character boxes stay index-aligned, with null where
// a character has no box.
QJsonObject documentJson(const nelka::RecognizedDocument &doc)
{
    QJsonArray lines;
    for (const auto &line : doc.lines) {
        QJsonArray l = boxArray(line.box);
        l.prepend(line.transcript);
        lines.append(l);
    }
    QJsonArray boxes;
    for (const auto &box : doc.characterBoxes)
        boxes.append(box ? QJsonValue(boxArray(*box)) : QJsonValue());
    return QJsonObject{{QStringLiteral("lines"), lines},
                       {QStringLiteral("transcript"), doc.transcript},
                       {QStringLiteral("boxes"), boxes}};
}

QJsonObject failure(const QString &why)
{
    return QJsonObject{{QStringLiteral("error"), why}};
}

// Pass "lines" selects line recognition; any other value, or none, selects whole-document
// recognition. An image missing from the header or payload gives the "no image" error.
ReaderProcess::Message recognizeJob(const ReaderProcess::Message &job)
{
    const std::optional<QImage> image = ReaderProcess::image(job);
    if (!image)
        return {failure(QStringLiteral("no image")), {}};
    QStringList languages;
    for (const QJsonValue &v : job.header.value(QStringLiteral("languages")).toArray())
        languages.append(v.toString());
    const auto pass = job.header.value(QStringLiteral("pass")).toString() == QLatin1String("lines")
                          ? TextRecognizer::Pass::Lines
                          : TextRecognizer::Pass::Document;
    // The parent kills the process to stop it; nothing cancels from inside.
    const std::atomic<bool> never{false};
    TesseractRecognizer engine;
    try {
        return {documentJson(engine.recognize(*image, languages, pass, never)), {}};
    } catch (const std::exception &e) {
        return {failure(QString::fromUtf8(e.what())), {}};
    }
}

} // namespace

// A pinned path wins. Otherwise the search runs once, on the first call, and its result is kept
// for the life of the process, so a reader installed later is only seen through setExecutable.
QString ReaderProcess::executable()
{
    QMutexLocker lock(&executableMutex());
    if (pinnedExecutable())
        return *pinnedExecutable();
    static const QString found = findExecutable();
    return found;
}

// Passing nullopt removes the pin and falls back to the cached search result.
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
    // The worker compares this with getppid() in endWithParent().
    environment.insert(QString::fromLatin1(parentVariable), QString::number(::getpid()));
    return environment;
}

ReaderProcess::Outcome ReaderProcess::run(const Message &job, std::chrono::milliseconds limit,
                                          const std::atomic<bool> *cancel)
{
    // Without a worker, the job runs here and is always reported Done; any failure travels inside
    // the reply as an "error" header.
    const QString program = executable();
    if (program.isEmpty()) {
        static std::once_flag warned;
        std::call_once(warned, [] {
            qWarning("kestova-reader is missing: receipts are read inside the application, without "
                     "its memory and time bounds");
        });
        return Outcome{Status::Done, handle(job), {}};
    }

    QProcess process;
    process.setProcessEnvironment(workerEnvironment());
    // Stderr is discarded. Stdout collects in QProcess's buffer until the worker exits, which the
    // size check in `interrupted` keeps bounded.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {}, QIODevice::ReadWrite);
    if (!process.waitForStarted(10'000))
        return Outcome{
            Status::Failed, {}, QStringLiteral("the reader could not start: ") + process.errorString()};

    // Counts from after the start, so it covers writing the job as well as the work.
    const QDeadlineTimer deadline(limit);
    // Waits up to 5 s after the kill so no process is left behind; the outcome carries no reply.
    const auto stop = [&process](Status status, QString why) {
        process.kill();
        process.waitForFinished(5'000);
        return Outcome{status, {}, std::move(why)};
    };
    // Checked after every poll slice of about 20 ms, in this order: cancel, then deadline, then
    // reply size.
    const auto interrupted = [&]() -> std::optional<Outcome> {
        if (cancel && cancel->load())
            return stop(Status::Cancelled, QStringLiteral("cancelled"));
        if (deadline.hasExpired())
            return stop(Status::TimedOut, QStringLiteral("the reader ran out of time"));
        if (process.bytesAvailable() > maxReplyBytes + maxHeaderBytes)
            return stop(Status::Failed, QStringLiteral("the reader's reply is too large"));
        return std::nullopt;
    };

    process.write(encode(job));
    // Without an event loop, writing only moves forward inside these waits.
    while (process.bytesToWrite() > 0 && process.state() == QProcess::Running) {
        process.waitForBytesWritten(pollMs);
        if (auto out = interrupted())
            return *out;
    }
    // The worker's read loop ends only at end of input, so it cannot start the job before this
    // close.
    process.closeWriteChannel();
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(pollMs);
        if (auto out = interrupted())
            return *out;
    }
    // Covers a crash, a kill through the address-space limit, and serve()'s nonzero exit codes.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Outcome{
            Status::Failed, {}, QStringLiteral("the reader stopped (out of memory, or the file crashed it)")};
    std::optional<Message> reply = decode(process.readAllStandardOutput());
    if (!reply)
        return Outcome{Status::Failed, {}, QStringLiteral("the reader's reply is malformed")};
    return Outcome{Status::Done, std::move(*reply), {}};
}

// Sets both the soft and hard RLIMIT_AS to the current VmSize plus `extra` bytes, so the process
// cannot raise the limit later. For example, VmSize 200000 kB with 1 GiB extra gives 204800000 +
// 1073741824 bytes. Returns false if the status file or its VmSize line is missing.
bool ReaderProcess::limitAddressSpace(qint64 extra)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    qint64 currentKb = -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            currentKb = line.mid(7).trimmed().split(' ').value(0).toLongLong();
            break;
        }
    }
    if (currentKb < 0)
        return false;
    rlimit value{};
    if (::getrlimit(RLIMIT_AS, &value) != 0)
        return false;
    // Never above a limit already inherited from the parent.
    rlim_t limit = rlim_t(currentKb * 1024 + extra);
    if (value.rlim_max != RLIM_INFINITY)
        limit = std::min(limit, value.rlim_max);
    value.rlim_cur = limit;
    value.rlim_max = limit;
    return ::setrlimit(RLIMIT_AS, &value) == 0;
}

bool ReaderProcess::endWithParent()
{
    // The signal comes when the thread that started us ends; run() waits on
    // that thread until the worker is gone, so it is the parent's end too.
    // A job may be deep inside the recogniser: only SIGKILL stops it at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // Asked after the signal is armed: a parent that died before is seen here.
    bool given = false;
    const qint64 expected = qEnvironmentVariableIntValue(parentVariable, &given);
    // A process started without the variable, which run() always sets, passes this check.
    return !given || qint64(::getppid()) == expected;
}

// Exit codes: 2 means stdin or stdout did not open, 3 means the request was too large, 4 means the
// request was malformed, 5 means the reply was not fully written, and 0 means success.
int ReaderProcess::serve()
{
    limitAddressSpace(workerMemoryBytes);
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 2;
    QByteArray request;
    while (true) {
        // Reads 1 MiB at a time; an empty read is end of input.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        request += chunk;
        if (request.size() > maxReplyBytes + maxHeaderBytes)
            return 3;
    }
    const std::optional<Message> job = decode(request);
    // Frees the raw bytes so they do not stay allocated under the address-space cap while the job
    // runs.
    request.clear();
    if (!job)
        return 4;
    const QByteArray reply = encode(handle(*job));
    return out.write(reply) == reply.size() && out.flush() ? 0 : 5;
}

// Dispatches on the header's "job" field. "pdf" puts the text layer's fields in the header, "page"
// (page -1 when absent) and "image" return a picture through putImage, and "recognize" recognises
// text. Anything else, or a thrown std::exception, gives an "error" header.
ReaderProcess::Message ReaderProcess::handle(const Message &job)
{
    const QString kind = job.header.value(QStringLiteral("job")).toString();
    const QString path = job.header.value(QStringLiteral("path")).toString();
    Message reply;
    try {
        if (kind == QLatin1String("pdf")) {
            const VisionOCRService::PdfTextLayer layer = VisionOCRService::readTextLayer(path);
            reply.header = {{QStringLiteral("opened"), layer.opened},
                            {QStringLiteral("pageCount"), layer.pageCount},
                            {QStringLiteral("text"), layer.text}};
        } else if (kind == QLatin1String("page") || kind == QLatin1String("image")) {
            const std::optional<QImage> image =
                kind == QLatin1String("page")
                    ? VisionOCRService::renderPage(path, job.header.value(QStringLiteral("page")).toInt(-1))
                    : VisionOCRService::decodeImage(path);
            if (image)
                putImage(reply, *image);
            else
                reply.header = failure(QStringLiteral("nothing to show"));
        } else if (kind == QLatin1String("recognize")) {
            reply = recognizeJob(job);
        } else {
            reply.header = failure(QStringLiteral("unknown job"));
        }
    } catch (const std::exception &e) {
        reply = {failure(QString::fromUtf8(e.what())), {}};
    }
    return reply;
}

// The frame is a 4-byte little-endian header length, the compact JSON header, an 8-byte
// little-endian payload length, then the payload. For example, header {} with no payload takes 4 +
// 2 + 8 = 14 bytes.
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

// The payload length must equal exactly the bytes that remain, so any trailing or missing bytes
// reject the message. In the 14-byte example, headerSize is 2, and the length read at offset 6 is
// 0, which equals 14 − 12 − 2.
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

// The payload is the raw pixel bits including any row padding; bytesPerLine is recorded so image()
// can drop that padding.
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

// Accepts only the formats putImage sends and the pixel cap the vision service uses. The payload
// must be exactly bytesPerLine × height, with each line at least width × bytes per pixel.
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
    // Copied row by row because the new image's own line length can differ from the sender's.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), message.payload.constData() + y * sourceLine,
                    size_t(width * pixelBytes));
    // A missing resolution keeps QImage's default.
    image.setDotsPerMeterX(h.value(QStringLiteral("dpmX")).toInt(image.dotsPerMeterX()));
    image.setDotsPerMeterY(h.value(QStringLiteral("dpmY")).toInt(image.dotsPerMeterY()));
    return image;
}

} // namespace kestova
