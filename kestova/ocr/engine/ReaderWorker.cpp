#include "kestova/ocr/engine/ReaderWorker.h"

#include "kestova/ocr/engine/PdfPages.h"
#include "kestova/ocr/engine/TesseractRecognizer.h"

#include "nelka/VisionTextSource.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kestova {

namespace {

QJsonArray boxArray(const nelka::NelkaBox &b)
{
    return QJsonArray{b.x, b.y, b.w, b.h};
}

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
    // Kept for the worker's life: a worker that stays keeps its engines
    // loaded for the next receipt.
    static TesseractRecognizer engine;
    try {
        return {documentJson(engine.recognize(*image, languages, pass, never)), {}};
    } catch (const std::exception &e) {
        return {failure(QString::fromUtf8(e.what())), {}};
    }
}

// Exactly `count` bytes from the file descriptor; fewer only at its end or
// on an error. Read as they come: a buffered read would wait for more than
// the job the parent sent.
QByteArray readExactly(int fd, qint64 count)
{
    QByteArray out(count, Qt::Uninitialized);
    qint64 have = 0;
    while (have < count) {
        const ssize_t got = ::read(fd, out.data() + have, size_t(std::min<qint64>(count - have, 1 << 20)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += got;
    }
    out.truncate(have);
    return out;
}

} // namespace

bool ReaderWorker::limitAddressSpace(qint64 extra)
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

bool ReaderWorker::endWithParent()
{
    // The signal comes when the thread that started us ends; run() waits on
    // that thread until the worker is gone, and the staying worker's own
    // thread lives as long as it, so it is the parent's end too.
    // A job may be deep inside the recogniser: only SIGKILL stops it at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // Asked after the signal is armed: a parent that died before is seen here.
    bool given = false;
    const qint64 expected = qEnvironmentVariableIntValue(ReaderProcess::parentVariable, &given);
    return !given || qint64(::getppid()) == expected;
}

int ReaderWorker::serve()
{
    limitAddressSpace(ReaderProcess::workerMemoryBytes);
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 2;
    if (QCoreApplication::arguments().contains(QLatin1String(ReaderProcess::stayArgument))) {
        // One job after the other until the input ends.
        while (true) {
            QByteArray request = readExactly(STDIN_FILENO, 4);
            if (request.isEmpty())
                return 0;
            if (request.size() < 4 ||
                qFromLittleEndian<quint32>(request.constData()) > ReaderProcess::maxHeaderBytes)
                return 4;
            request += readExactly(STDIN_FILENO, qint64(qFromLittleEndian<quint32>(request.constData())) + 8);
            const std::optional<qint64> length = ReaderProcess::framedLength(request);
            if (!length || *length < 0)
                return 4;
            request += readExactly(STDIN_FILENO, *length - request.size());
            const std::optional<Message> job = ReaderProcess::decode(request);
            request.clear();
            if (!job)
                return 4;
            const QByteArray reply = ReaderProcess::encode(handle(*job));
            if (out.write(reply) != reply.size() || !out.flush())
                return 5;
        }
    }
    QByteArray request;
    while (true) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        request += chunk;
        if (request.size() > ReaderProcess::maxReplyBytes + ReaderProcess::maxHeaderBytes)
            return 3;
    }
    const std::optional<Message> job = ReaderProcess::decode(request);
    request.clear();
    if (!job)
        return 4;
    const QByteArray reply = ReaderProcess::encode(handle(*job));
    return out.write(reply) == reply.size() && out.flush() ? 0 : 5;
}

ReaderProcess::Message ReaderWorker::handle(const Message &job)
{
    const QString kind = job.header.value(QStringLiteral("job")).toString();
    const QString path = job.header.value(QStringLiteral("path")).toString();
    Message reply;
    try {
        if (kind == QLatin1String("pdf")) {
            const PdfPages::TextLayer layer = PdfPages::readTextLayer(path);
            reply.header = {{QStringLiteral("opened"), layer.opened},
                            {QStringLiteral("pageCount"), layer.pageCount},
                            {QStringLiteral("text"), layer.text}};
        } else if (kind == QLatin1String("page") || kind == QLatin1String("image") ||
                   kind == QLatin1String("picture")) {
            VisionOCRService::Decoding decoded;
            if (kind == QLatin1String("page"))
                decoded.image =
                    PdfPages::renderPage(path, job.header.value(QStringLiteral("page")).toInt(-1));
            else
                decoded = decodeImageOrSayWhy(path);
            // Pages and images are decoded here for recognition: they cross
            // the pipes as the engine reads them, a quarter of the bytes of a
            // colour one. A picture is decoded for the application to show
            // (a HEIC photo, whose decoder only the reader holds): as stored.
            if (decoded.image && kind == QLatin1String("picture")) {
                ReaderProcess::putImage(reply, *decoded.image);
            } else if (decoded.image) {
                ReaderProcess::putImage(reply, nelka::VisionTextSource::toGrey(*decoded.image));
            } else {
                reply.header = failure(QStringLiteral("nothing to show"));
                // The words for the user, when the decoder has them.
                if (!decoded.failure.isEmpty())
                    reply.header.insert(QStringLiteral("reason"), decoded.failure);
            }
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

VisionOCRService::Decoding ReaderWorker::decodeImageOrSayWhy(const QString &path)
{
    return VisionOCRService::decodeImageOrSayWhy(path, &ReaderWorker::decodeHeif);
}

VisionOCRService::Decoding ReaderWorker::decodeHeif(const QString &path)
{
    const QString undecodable = VisionOCRService::undecodableReason(QStringLiteral("HEIC image"));
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        &heif_context_free);
    if (!context)
        return {std::nullopt, undecodable};
    // Also bounds the grid tiles and thumbnails the file may declare.
    heif_context_set_maximum_image_size_limit(context.get(), 20'000);
    const heif_error read =
        heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr);
    if (read.code != heif_error_Ok)
        return {std::nullopt, read.subcode == heif_suberror_Security_limit_exceeded
                                  ? VisionOCRService::tooLargeReason(0, 0)
                                  : undecodable};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {std::nullopt, undecodable};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, &heif_image_handle_release);
    // The same ceilings as for every other image, so a huge picture is
    // refused before any pixel is allocated.
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (width < 1 || height < 1)
        return {std::nullopt, undecodable};
    if (width * height > VisionOCRService::maxImagePixels ||
        (limitBytes > 0 && width * height * 4 > limitBytes)) {
        qWarning().noquote() << "Image refused:" << width << "x" << height << "pixels is more than we read";
        return {std::nullopt, VisionOCRService::tooLargeReason(width, height)};
    }

    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), &heif_decoding_options_free);
    if (!options)
        return {std::nullopt, undecodable};
    // Recognised as stored: the file's rotation and mirroring are not applied.
    options->ignore_transformations = 1;
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          options.get())
            .code != heif_error_Ok)
        return {std::nullopt, undecodable};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
    int stride = 0;
    const uint8_t *data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!data || w < 1 || h < 1 || stride < w * 4)
        return {std::nullopt, undecodable};
    QImage out = QImage(data, w, h, stride, QImage::Format_RGBA8888).copy();
    if (out.isNull())
        return {std::nullopt, undecodable};
    return {out, {}};
}

} // namespace kestova
