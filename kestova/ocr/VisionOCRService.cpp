/*
 * Reads receipts into text. File checks run on a pool thread. PDF probing, page rendering and
 * image decoding each run as a job in a fresh reader process, and recognition goes to the
 * process-wide TextRecognizer. readFile checks the file, then either uses a PDF's text layer,
 * renders and recognises its pages one at a time, or decodes an image and recognises it. Every
 * recognition passes through recognizeText(QImage), which holds a single permit and races the
 * recognizing worker against a timer. A document pass stores its tokens in a small cache keyed by
 * the laid-out text, where readReceiptFile and recognizeTextWithTokens look them up.
 */
#include "kestova/ocr/VisionOCRService.h"

#include "kestova/ocr/ReaderProcess.h"
#include "kestova/ocr/ReaderRecognizer.h"
#include "kestova/services/AsyncSemaphore.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/Clock.h"
#include "nelka/DocumentTextSource.h"
#include "nelka/NelkaText.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// ---------------------------------------------------------------------------
// Process-wide values

QMutex &recognizerMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<TextRecognizer> &recognizerSlot()
{
    // Empty until recognizer() first fills it or setRecognizer sets it; it is only read or written
    // under recognizerMutex.
    static std::shared_ptr<TextRecognizer> slot;
    return slot;
}

// The key is the laid-out text the tokens produced, so a later reading that yields exactly that
// text finds them.
struct TokenCacheEntry {
    QString key;
    QList<nelka::NelkaToken> tokens;
};

QMutex &tokenCacheLock()
{
    static QMutex lock;
    return lock;
}

QList<TokenCacheEntry> &tokenCache()
{
    // Ordered oldest first: storeTokens appends at the end and trims from the front. It is
    // accessed only under tokenCacheLock.
    static QList<TokenCacheEntry> cache;
    return cache;
}

// ---------------------------------------------------------------------------
// Layout

constexpr double lineOverlapShare = 0.5;
// A gap counts as wide when it exceeds gapFactor average character widths of the previous piece.
// When that amount is no more than minimumWideGap (in the boxes' normalised units), the gap must
// exceed minimumWideGap instead.
constexpr double gapFactor = 1.5;
constexpr double minimumWideGap = 0.015;
const QString narrowSeparator = QStringLiteral(" ");
const QString wideSeparator = QStringLiteral("   ");

const QString &separator(double gap, double previousWidth, const QString &previousText)
{
    // An empty text counts as one character, so the division never divides by zero. Example: width
    // 0.1 over "TOTAL" gives an average of 0.02 and a threshold of 0.03, so a gap of 0.04 gets the
    // wide separator.
    const double average =
        previousWidth / double(std::max<qsizetype>(nelka::text::characterCount(previousText), 1));
    const double threshold = gapFactor * average;
    // Width 0.05 over ten characters gives a threshold of 0.0075, which is under the floor, so
    // only a gap above 0.015 is wide. A piece with zero width always takes this branch, and a
    // negative gap always gets the narrow separator.
    const bool wide = threshold <= minimumWideGap ? gap > minimumWideGap : gap > threshold;
    return wide ? wideSeparator : narrowSeparator;
}

// ---------------------------------------------------------------------------
// Files

QString localPath(const QUrl &url)
{
    // Only local files are read; any other URL gives an empty path.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// ---------------------------------------------------------------------------
// Guarded recognition

struct WorkerOutcome {
    enum Kind { Text, Cancelled, Failed };
    // Defaults to Failed, so an outcome that is never filled in reads as a failure.
    Kind kind = Failed;
    QString text;
};

// Shared by the coroutine, the worker and the timer: whichever of the worker
// and the timer settles the state first wins the race and settles `decided`,
// which the coroutine waits on. A worker that loses writes nothing.
struct Race {
    enum State { Running, Finished, TimedOut };
    // Held as an int so compare_exchange can move it from Running to exactly one of the two end
    // states.
    std::atomic<int> state{Running};
    // Passed to the recognizer as its stop flag; only the timer sets it.
    std::atomic<bool> cancel{false};
    WorkerOutcome outcome; // the worker's, when it won
    // Finished once, by whichever settle call wins.
    QPromise<void> decided;

    // Only the first call moves the state off Running and finishes `decided`. Every later call
    // returns false and changes nothing, so the timer and the worker can both call it freely.
    bool settle(State to)
    {
        int running = Running;
        if (!state.compare_exchange_strong(running, to))
            return false;
        decided.finish();
        return true;
    }
};

void runRecognition(const QImage &image, const QString &region, Race &race)
{
    WorkerOutcome outcome;
    try {
        // Cancelled is kept apart from the other exceptions; any other exception, of whatever
        // type, counts as a failure.
        outcome.text = VisionOCRService::recognizeWithFallback(image, region, race.cancel);
        outcome.kind = WorkerOutcome::Text;
    } catch (const TextRecognizer::Cancelled &) {
        outcome.kind = WorkerOutcome::Cancelled;
    } catch (...) {
        outcome.kind = WorkerOutcome::Failed;
    }
    // Written before the race is settled; read only by the winner's waiter.
    if (race.state.load() == Race::Running)
        race.outcome = std::move(outcome);
    // Settling after the write lets the waiter that `decided` wakes see the outcome. When the
    // timer has already won, this call does nothing.
    race.settle(Race::Finished);
}

// Runs one file step in the reader process; none when it fails, takes too
// long or answers with an error (logged: nothing is shown from here).
std::optional<ReaderProcess::Message> runFileStep(const QJsonObject &job)
{
    // An empty payload, a fresh worker for this job alone and no cancel flag: only fileStepTimeout
    // bounds it.
    const ReaderProcess::Outcome outcome = ReaderProcess::run({job, {}}, VisionOCRService::fileStepTimeout);
    if (outcome.status != ReaderProcess::Status::Done) {
        // Only the file name is logged, not the whole path.
        qWarning().noquote() << "Receipt not read:"
                             << QFileInfo(job.value(QStringLiteral("path")).toString()).fileName() << "\u2014"
                             << outcome.problem;
        return std::nullopt;
    }
    // An error reply means no result, and unlike a failed run it is not logged here.
    if (outcome.reply.header.contains(QStringLiteral("error")))
        return std::nullopt;
    return outcome.reply;
}

std::optional<QImage> imageStep(const QJsonObject &job)
{
    const std::optional<ReaderProcess::Message> reply = runFileStep(job);
    // A reply without an image, or with a malformed one, also gives none.
    return reply ? ReaderProcess::image(*reply) : std::nullopt;
}

// Decodes an image file in the reader process, or says why it cannot be:
// the reader's own words for a file it could not decode or refused as too
// large, and what stopped the reader otherwise.
VisionOCRService::Decoding decodingStep(const QJsonObject &job, const QString &typeName)
{
    const QString undecodable = VisionOCRService::undecodableReason(typeName);
    const ReaderProcess::Outcome outcome = ReaderProcess::run({job, {}}, VisionOCRService::fileStepTimeout);
    // With no worker program the reason names the missing reader instead of blaming the file.
    if (outcome.status == ReaderProcess::Status::Unavailable)
        return {std::nullopt, VisionOCRService::readerMissingReason};
    if (outcome.status != ReaderProcess::Status::Done) {
        qWarning().noquote() << "Receipt not read:"
                             << QFileInfo(job.value(QStringLiteral("path")).toString()).fileName() << "\u2014"
                             << outcome.problem;
        // A time-out names the slowness; a crash, kill or other failure is reported as an
        // undecodable file.
        return {std::nullopt,
                outcome.status == ReaderProcess::Status::TimedOut
                    ? QStringLiteral("the ") + typeName + QStringLiteral(" took too long to decode")
                    : undecodable};
    }
    const QString reason = outcome.reply.header.value(QStringLiteral("reason")).toString();
    if (outcome.reply.header.contains(QStringLiteral("error")))
        return {std::nullopt, reason.isEmpty() ? undecodable : reason};
    std::optional<QImage> image = ReaderProcess::image(outcome.reply);
    if (!image)
        return {std::nullopt, undecodable};
    return {std::move(image), {}};
}

// A HEIC/HEIF picture decoded as stored by the reader process, which holds
// the decoder: for the application to show, in colour.
VisionOCRService::Decoding decodeHeifInReader(const QString &path)
{
    // Goes through decodingStep, so its failures are explained the same way as those of the
    // "image" job.
    const QJsonObject job{{QStringLiteral("job"), QStringLiteral("picture")}, {QStringLiteral("path"), path}};
    return decodingStep(job, BoundedFile::typeName(BoundedFile::Type::Heic));
}

} // namespace

// ---------------------------------------------------------------------------
// Process-wide values

AsyncSemaphore &VisionOCRService::semaphore()
{
    // One permit: at most one recognition holds it at a time, in recognizeText(QImage).
    static AsyncSemaphore permit(1);
    return permit;
}

std::shared_ptr<TextRecognizer> VisionOCRService::recognizer()
{
    QMutexLocker lock(&recognizerMutex());
    auto &slot = recognizerSlot();
    // Made lazily on first use. The shared_ptr is returned by value, so a recognition in progress
    // keeps its recognizer even if setRecognizer replaces it meanwhile.
    if (!slot)
        slot = std::make_shared<ReaderRecognizer>();
    return slot;
}

void VisionOCRService::setRecognizer(std::shared_ptr<TextRecognizer> recognizer)
{
    QMutexLocker lock(&recognizerMutex());
    // Passing nullptr empties the slot, and the next recognizer() call makes a ReaderRecognizer
    // again.
    recognizerSlot() = std::move(recognizer);
}

// ---------------------------------------------------------------------------
// Files and captures

QCoro::Task<QString> VisionOCRService::recognizeText(QUrl fileUrl, QString region)
{
    // No progress callback; a failure reason is dropped and shows only as empty text.
    const FileReading reading = co_await readFile(std::move(fileUrl), std::move(region), {});
    co_return reading.text;
}

QCoro::Task<VisionOCRService::FileReading> VisionOCRService::readFile(QUrl fileUrl, QString region,
                                                                      PageProgress progress)
{
    const QString path = localPath(fileUrl);
    // The check runs on a pool thread, so the awaiting thread stays free until it resumes with the
    // result.
    QFuture<BoundedFile::Result> checking =
        QtConcurrent::run([path] { return BoundedFile::check(path, BoundedFile::Kind::Receipt); });
    const BoundedFile::Result file = co_await checking;
    if (!file.ok()) {
        qWarning().noquote() << "Receipt not read:" << file.message;
        // The failure carries the check's own message, which readReceiptFile uses to skip a second
        // try.
        co_return FileReading{{}, std::nullopt, file.message};
    }
    if (file.type == BoundedFile::Type::Pdf)
        co_return co_await readPdf(fileUrl, region, std::move(progress));
    FileReading reading;
    try {
        reading = co_await readImage(fileUrl, region, std::move(progress), BoundedFile::typeName(file.type));
    } catch (...) {
        reading = FileReading();
    }
    co_return reading;
}

QCoro::Task<VisionOCRService::FileReading> VisionOCRService::readReceiptFile(QUrl fileUrl, QString region,
                                                                             PageProgress progress)
{
    FileReading first = co_await readFile(fileUrl, region, std::move(progress));
    // Nothing to recognise: a second try would fail the same way.
    if (!first.failure.isEmpty())
        co_return first;
    // Tokens are found only when a document pass stored them under exactly this text. A PDF text
    // layer or a line-pass result has none, and an empty text never matches because storeTokens
    // skips it.
    if (const auto tokens = cachedTokens(first.text); tokens && !tokens->isEmpty())
        co_return FileReading{layoutText(*tokens), ocrTokens(*tokens), {}};
    // With no tokens the file is read once more, without progress. readFile returns no tokens, and
    // the reset keeps it that way.
    FileReading second = co_await readFile(fileUrl, region, {});
    second.tokens.reset();
    co_return second;
}

QCoro::Task<VisionOCRService::TextWithTokens>
VisionOCRService::recognizeTextWithTokens(QUrl fileUrl, QString region, PageProgress progress)
{
    FileReading reading =
        co_await readReceiptFile(std::move(fileUrl), std::move(region), std::move(progress));
    co_return TextWithTokens{std::move(reading.text), std::move(reading.tokens)};
}

QCoro::Task<VisionOCRService::TextWithTokens> VisionOCRService::recognizeTextWithTokens(QImage image,
                                                                                        QString region)
{
    std::optional<QString> first;
    try {
        // A time-out or failure on the first attempt is swallowed, so the second attempt still
        // runs.
        first = co_await recognizeText(image, region);
    } catch (...) {
        first.reset();
    }
    if (first) {
        if (const auto tokens = cachedTokens(*first); tokens && !tokens->isEmpty())
            co_return TextWithTokens{layoutText(*tokens), ocrTokens(*tokens)};
    }
    QString second;
    try {
        // A second failure gives empty text rather than an exception.
        second = co_await recognizeText(image, region);
    } catch (...) {
        second.clear();
    }
    co_return TextWithTokens{std::move(second), std::nullopt};
}

QCoro::Task<QString> VisionOCRService::recognizePDF(QUrl fileUrl, QString region, PageProgress progress)
{
    const FileReading reading = co_await readPdf(std::move(fileUrl), std::move(region), std::move(progress));
    co_return reading.text;
}

QCoro::Task<VisionOCRService::FileReading> VisionOCRService::readPdf(QUrl fileUrl, QString region,
                                                                     PageProgress progress)
{
    const QString path = localPath(fileUrl);
    const QJsonObject probeJob{{QStringLiteral("job"), QStringLiteral("pdf")},
                               {QStringLiteral("path"), path}};
    // Futures are made in their own statement: a lambda temporary inside a
    // co_await expression is destroyed twice by this compiler.
    QFuture<std::optional<ReaderProcess::Message>> probing =
        QtConcurrent::run([probeJob] { return runFileStep(probeJob); });
    const std::optional<ReaderProcess::Message> probe = co_await probing;
    // A failed probe is blamed on the missing reader only when there is no worker program. Any
    // other failure, or a reply that the file did not open, is reported as an unopened PDF.
    if (!probe && ReaderProcess::executable().isEmpty())
        co_return FileReading{{}, std::nullopt, readerMissingReason};
    if (!probe || !probe->header.value(QStringLiteral("opened")).toBool())
        co_return FileReading{{}, std::nullopt, unopenedPdfReason};
    const QString textLayer = probe->header.value(QStringLiteral("text")).toString();
    // A text layer is returned as it is, with no rendering and no recognition.
    if (!textLayer.isEmpty())
        co_return FileReading{textLayer, std::nullopt, {}};

    QStringList pageTexts;
    // A missing pageCount reads as 0, giving no pages and an empty text. At most
    // maxRecognizedPages pages are recognised.
    const int pages = std::min(probe->header.value(QStringLiteral("pageCount")).toInt(), maxRecognizedPages);
    // One page after the other: each page's bitmap is gone before the next
    // one is rendered.
    for (int page = 0; page < pages; ++page) {
        const QJsonObject pageJob{{QStringLiteral("job"), QStringLiteral("page")},
                                  {QStringLiteral("path"), path},
                                  {QStringLiteral("page"), page}};
        QFuture<std::optional<QImage>> rendering =
            QtConcurrent::run([pageJob] { return imageStep(pageJob); });
        std::optional<QImage> image = co_await rendering;
        // Drops the future's own copy of the page image, which would otherwise live until the next
        // assignment.
        rendering = {};
        // A page that did not render is skipped; runFileStep has already logged why.
        if (image) {
            try {
                QString text = co_await recognizeText(std::move(*image), region);
                pageTexts.append(std::move(text));
            } catch (...) {
                // A page that fails or times out is left out; the others still count.
            }
        }
        // Progress is reported for every page, rendered or not. For 3 pages the calls are (1,3),
        // (2,3) and (3,3).
        if (progress)
            progress(page + 1, pages);
    }
    // Pages are joined by newlines. If every page failed, the text is empty and no failure is
    // given.
    co_return FileReading{pageTexts.join(u'\n'), std::nullopt, {}};
}

QCoro::Task<QString> VisionOCRService::recognizeImage(QUrl fileUrl, QString region, PageProgress progress)
{
    const FileReading reading = co_await readImage(std::move(fileUrl), std::move(region), std::move(progress),
                                                   QStringLiteral("image"));
    co_return reading.text;
}

QCoro::Task<VisionOCRService::FileReading>
VisionOCRService::readImage(QUrl fileUrl, QString region, PageProgress progress, QString typeName)
{
    const QString path = localPath(fileUrl);
    const QJsonObject job{{QStringLiteral("job"), QStringLiteral("image")}, {QStringLiteral("path"), path}};
    QFuture<Decoding> decoding = QtConcurrent::run([job, typeName] { return decodingStep(job, typeName); });
    Decoding decoded = co_await decoding;
    // Releases the future's copy of the decoded image before recognition, which may take long.
    decoding = {};
    if (!decoded.image)
        co_return FileReading{{}, std::nullopt, decoded.failure};
    // Recognition exceptions propagate to the caller; readFile turns them into an empty reading.
    QString text = co_await recognizeText(std::move(*decoded.image), region);
    // Progress is reported only after recognition succeeds.
    if (progress)
        progress(1, 1);
    co_return FileReading{std::move(text), std::nullopt, {}};
}

std::optional<QImage> VisionOCRService::decodeImage(const QString &path)
{
    // The reason for a failure is dropped.
    return decodeImageOrSayWhy(path).image;
}

QString VisionOCRService::tooLargeReason(qint64 width, qint64 height)
{
    // A missing or non-positive size gives a message without dimensions.
    if (width < 1 || height < 1)
        return QStringLiteral("the image is too large to decode");
    return QStringLiteral("the image is too large to decode (%1 \u00d7 %2 pixels)").arg(width).arg(height);
}

QString VisionOCRService::undecodableReason(const QString &typeName)
{
    return QStringLiteral("the ") + typeName +
           QStringLiteral(" could not be decoded; the file may be damaged");
}

VisionOCRService::Decoding VisionOCRService::decodeImageOrSayWhy(const QString &path)
{
    // By default the reader process decodes HEIC/HEIF pictures; the other overload lets a caller
    // supply its own decoder.
    return decodeImageOrSayWhy(path, &decodeHeifInReader);
}

VisionOCRService::Decoding VisionOCRService::decodeImageOrSayWhy(const QString &path, HeifDecoder heif)
{
    // Read whole, so a picture cut short is said to be so: a decoder would
    // fill its missing rows with grey and leave nothing to read.
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::Kind::Image);
    if (!file.ok())
        return {std::nullopt, file.message};
    // HEIC files go to the given decoder before QImageReader sees any bytes.
    if (file.type == BoundedFile::Type::Heic)
        return heif(path);
    const QString undecodable = undecodableReason(BoundedFile::typeName(file.type));
    QBuffer bytes;
    bytes.setData(file.bytes);
    bytes.open(QIODevice::ReadOnly);
    QImageReader reader(&bytes);
    // The format is judged from the bytes, since the buffer carries no file name.
    reader.setDecideFormatFromContent(true);
    // The picture as stored: a rotation recorded in its metadata is not applied.
    reader.setAutoTransform(false);
    // The header's size is checked before a pixel is decoded; the allocation
    // limit catches a decoder that would allocate more all the same.
    QImageReader::setAllocationLimit(int(maxImagePixels * 4 / (1024 * 1024)) + 1);
    const QSize stored = reader.size();
    // The product is computed in 64 bits so that large dimensions cannot overflow. An invalid
    // header size skips both checks, and the image is decoded as it comes.
    if (stored.isValid() && qint64(stored.width()) * stored.height() > maxImagePixels) {
        qWarning().noquote() << "Image refused:" << stored.width() << "x" << stored.height()
                             << "pixels is more than we read";
        return {std::nullopt, tooLargeReason(stored.width(), stored.height())};
    }
    // A page scanned at 600 dpi has more pixels than recognition needs and
    // more than the decoder may allocate: such a scan is decoded at a reduced
    // size instead of being refused.
    if (stored.isValid()) {
        const double pixels = double(stored.width()) * double(stored.height());
        if (pixels > double(recognitionPixelBudget)) {
            // Both sides are scaled by the same factor, so the area lands near the budget. Four
            // times the budget gives a factor of 0.5, halving each side, and no side drops below 1
            // pixel.
            const double factor = std::sqrt(double(recognitionPixelBudget) / pixels);
            reader.setScaledSize(
                QSize(std::max(1, int(stored.width() * factor)), std::max(1, int(stored.height() * factor))));
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {std::nullopt, undecodable};
    return {std::move(image), {}};
}

// ---------------------------------------------------------------------------
// Guarded recognition

QCoro::Task<QString> VisionOCRService::recognizeText(QImage image, QString region)
{
    // A null image fails at once, without taking the permit.
    if (image.isNull())
        throw RecognitionFailed();

    AsyncSemaphore &permit = semaphore();
    co_await permit.wait();

    // Shared by this coroutine, the timer and the pool worker. The shared_ptr keeps it alive for a
    // worker that outlives this coroutine.
    auto race = std::make_shared<Race>();
    // Started so that its future can be awaited until settle finishes it.
    race->decided.start();
    QFuture<void> decided = race->decided.future();
    Clock::Handle timer = Clock::shared().after(recognitionTimeout, nullptr, [race] {
        // Settled before the engine is told to stop: an engine that stops at
        // once would otherwise settle first, and the time-out would be
        // reported as a failed recognition.
        race->settle(Race::TimedOut);
        race->cancel.store(true);
        // An engine may be blocked waiting on the flag rather than polling it.
        race->cancel.notify_all();
    });
    // Fire and forget: the race, not the worker's end, decides when we go on.
    QThreadPool::globalInstance()->start(
        [image = std::move(image), region, race] { runRecognition(image, region, *race); });
    co_await decided;
    // After a finished worker this stops a late timer from firing; settle would refuse it anyway.
    timer.cancel();
    // Given back at the timeout itself: a worker told to stop may still be
    // unwinding, and the next receipt does not wait for it.
    permit.signal();

    // The state decides, not the worker: a time-out throws OCRTimedOut even if the worker later
    // finishes.
    if (race->state.load() == Race::TimedOut)
        throw OCRTimedOut();
    // A worker that ended Cancelled or Failed is reported the same way, as RecognitionFailed.
    if (race->outcome.kind != WorkerOutcome::Text)
        throw RecognitionFailed();
    co_return race->outcome.text;
}

QString VisionOCRService::recognizeWithFallback(const QImage &image, const QString &region,
                                                const std::atomic<bool> &cancel)
{
    try {
        // An empty text from the document pass counts as nothing found and falls through to the
        // line pass.
        if (auto text = recognizeDocumentText(image, region, cancel); text && !text->isEmpty())
            return *text;
    } catch (const TextRecognizer::Cancelled &) {
        // A cancel goes straight up, so no line pass follows it.
        throw;
    } catch (...) {
        // The line pass gets its chance.
    }
    // A pass stopped by the timeout is not followed by another full pass.
    if (cancel.load())
        throw TextRecognizer::Cancelled();
    return recognizeTextLegacy(image, region, cancel);
}

std::optional<QString> VisionOCRService::recognizeDocumentText(const QImage &image, const QString &region,
                                                               const std::atomic<bool> &cancel)
{
    const nelka::RecognizedDocument document =
        recognizer()->recognize(image, recognitionLanguages(region), TextRecognizer::Pass::Document, cancel);
    // Nothing found means none, which sends recognizeWithFallback to the line pass.
    if (document.lines.isEmpty() && document.transcript.isEmpty())
        return std::nullopt;
    const QList<nelka::NelkaToken> tokens = nelka::DocumentTextSource::tokens(document);
    QString text = layoutText(tokens);
    if (text.isEmpty())
        return std::nullopt;
    // Stored under this exact text so that readReceiptFile and recognizeTextWithTokens can find
    // the tokens again.
    storeTokens(tokens, text);
    return text;
}

QString VisionOCRService::recognizeTextLegacy(const QImage &image, const QString &region,
                                              const std::atomic<bool> &cancel)
{
    const nelka::RecognizedDocument document =
        recognizer()->recognize(image, recognitionLanguages(region), TextRecognizer::Pass::Lines, cancel);
    QList<TextFragment> fragments;
    fragments.reserve(document.lines.size());
    for (const auto &line : document.lines)
        fragments.append(
            TextFragment{line.transcript, QRectF(line.box.x, line.box.y, line.box.w, line.box.h)});
    return layoutText(fragments);
}

QStringList VisionOCRService::recognitionLanguages(const QString &region)
{
    // Built once, on first call.
    static const QHash<QString, QStringList> table = [] {
        const auto l = [](std::initializer_list<const char *> ids) {
            QStringList out;
            for (const char *id : ids)
                out.append(QString::fromLatin1(id));
            return out;
        };
        QHash<QString, QStringList> t;
        t.insert(QStringLiteral("JP"), l({"ja-JP", "en-US"}));
        t.insert(QStringLiteral("DE"), l({"de-DE", "en-US"}));
        t.insert(QStringLiteral("AT"), l({"de-DE", "en-US"}));
        t.insert(QStringLiteral("FR"), l({"fr-FR", "en-US"}));
        t.insert(QStringLiteral("CH"), l({"de-CH", "fr-CH", "it-CH", "en-US"}));
        t.insert(QStringLiteral("ES"), l({"es-ES", "en-US"}));
        t.insert(QStringLiteral("IT"), l({"it-IT", "en-US"}));
        t.insert(QStringLiteral("NL"), l({"nl-NL", "en-US"}));
        t.insert(QStringLiteral("BE"), l({"nl-BE", "fr-BE", "en-US"}));
        t.insert(QStringLiteral("IE"), l({"en-GB"}));
        t.insert(QStringLiteral("GB"), l({"en-GB"}));
        t.insert(QStringLiteral("AU"), l({"en-AU"}));
        t.insert(QStringLiteral("NZ"), l({"en-NZ"}));
        t.insert(QStringLiteral("CA"), l({"en-CA", "fr-CA"}));
        t.insert(QStringLiteral("SE"), l({"sv-SE", "en-US"}));
        t.insert(QStringLiteral("PL"), l({"pl-PL", "en-US"}));
        t.insert(QStringLiteral("KR"), l({"ko-KR", "en-US"}));
        t.insert(QStringLiteral("SG"), l({"en-SG", "zh-Hans"}));
        t.insert(QStringLiteral("CN"), l({"zh-Hans", "en-US"}));
        t.insert(QStringLiteral("AE"), l({"ar-SA", "en-US"}));
        t.insert(QStringLiteral("SA"), l({"ar-SA", "en-US"}));
        t.insert(QStringLiteral("MX"), l({"es-MX", "en-US"}));
        t.insert(QStringLiteral("TR"), l({"tr-TR", "en-US"}));
        t.insert(QStringLiteral("ZA"), l({"en-ZA"}));
        t.insert(QStringLiteral("ID"), l({"id-ID", "en-US"}));
        t.insert(QStringLiteral("MY"), l({"ms-MY", "en-US"}));
        t.insert(QStringLiteral("IN"), l({"en-IN", "hi-IN"}));
        return t;
    }();
    // The lookup is exact and case-sensitive: an unknown or empty region gets ["en-US"], while
    // "CH" gets four languages in order of preference.
    return table.value(region, QStringList{QStringLiteral("en-US")});
}

// ---------------------------------------------------------------------------
// Token cache

void VisionOCRService::storeTokens(const QList<nelka::NelkaToken> &tokens, const QString &text)
{
    // Empty tokens or empty text are never stored, so an empty reading never finds a cache entry.
    if (tokens.isEmpty() || text.isEmpty())
        return;
    QMutexLocker lock(&tokenCacheLock());
    auto &cache = tokenCache();
    // A repeated key replaces the older entry and becomes the newest.
    cache.removeIf([&text](const TokenCacheEntry &e) { return e.key == text; });
    cache.append(TokenCacheEntry{text, tokens});
    if (cache.size() > tokenCacheCapacity)
        cache.remove(0, cache.size() - tokenCacheCapacity);
}

std::optional<QList<nelka::NelkaToken>> VisionOCRService::cachedTokens(const QString &text)
{
    QMutexLocker lock(&tokenCacheLock());
    const auto &cache = tokenCache();
    // Searched from the newest end. The removeIf in storeTokens keeps keys unique, so at most one
    // entry can match.
    for (auto it = cache.crbegin(); it != cache.crend(); ++it)
        if (it->key == text)
            return it->tokens;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Layout

QString VisionOCRService::layoutText(const QList<TextFragment> &fragments)
{
    if (fragments.isEmpty())
        return QString();
    QList<TextFragment> sorted = fragments;
    // Sorted by vertical centre, largest first. With lower-left boxes that puts the top of the
    // page first. The stable sort keeps the recognizer's order among equal centres.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TextFragment &a, const TextFragment &b) {
        return a.box.y() + a.box.height() / 2 > b.box.y() + b.box.height() / 2;
    });

    QList<QList<TextFragment>> lines;
    // The vertical band of the line being built, widened as fragments join it.
    double bottom = 0;
    double top = 0;
    for (const TextFragment &f : sorted) {
        const double minY = f.box.y();
        const double maxY = f.box.y() + f.box.height();
        if (!lines.isEmpty()) {
            const double overlap = std::min(top, maxY) - std::max(bottom, minY);
            // The reference is the smaller of the fragment's height and the band's. Band 0.80–0.82
            // and fragment 0.805–0.825 overlap by 0.015, which exceeds half of 0.02, so the
            // fragment joins and the band becomes 0.80–0.825.
            const double reference = std::min(f.box.height(), top - bottom);
            if (overlap > lineOverlapShare * reference) {
                lines.back().append(f);
                bottom = std::min(bottom, minY);
                top = std::max(top, maxY);
                continue;
            }
        }
        // Each fragment is compared with the band of the latest line only. A fragment that does
        // not join starts a new line.
        lines.append(QList<TextFragment>{f});
        bottom = minY;
        top = maxY;
    }

    QStringList texts;
    texts.reserve(lines.size());
    for (QList<TextFragment> &line : lines) {
        // Left to right within the line, keeping input order for equal x.
        std::stable_sort(line.begin(), line.end(),
                         [](const TextFragment &a, const TextFragment &b) { return a.box.x() < b.box.x(); });
        QString text = line.first().text;
        for (qsizetype i = 1; i < line.size(); ++i) {
            const TextFragment &previous = line[i - 1];
            const TextFragment &next = line[i];
            // Overlapping fragments give a negative gap, which always gets the narrow separator.
            const double gap = next.box.x() - (previous.box.x() + previous.box.width());
            text += separator(gap, previous.box.width(), previous.text);
            text += next.text;
        }
        texts.append(text);
    }
    return texts.join(u'\n');
}

QString VisionOCRService::layoutText(const QList<nelka::NelkaToken> &tokens)
{
    if (tokens.isEmpty())
        return QString();
    // Groups in order of first appearance, each keeping its tokens' order.
    QList<QList<const nelka::NelkaToken *>> groups;
    // Maps a lineID to its index in `groups`.
    QHash<qint64, qsizetype> groupOf;
    for (const nelka::NelkaToken &t : tokens) {
        auto it = groupOf.find(t.lineID);
        if (it == groupOf.end()) {
            groupOf.insert(t.lineID, groups.size());
            // Pointers into `tokens`, which outlives this function's use of them.
            groups.append({&t});
        } else {
            groups[*it].append(&t);
        }
    }
    // Lines are ordered by ascending lineID. Tokens within a line keep their input order and are
    // not sorted by x.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto &a, const auto &b) { return a.first()->lineID < b.first()->lineID; });

    QStringList texts;
    texts.reserve(groups.size());
    for (const auto &group : groups) {
        QString text = group.first()->text;
        for (qsizetype i = 1; i < group.size(); ++i) {
            const nelka::NelkaToken &previous = *group[i - 1];
            const nelka::NelkaToken &next = *group[i];
            const double gap =
                previous.box && next.box ? next.box->x - (previous.box->x + previous.box->w) : 0.0;
            const double previousWidth = previous.box ? previous.box->w : 0.0;
            text += separator(gap, previousWidth, previous.text);
            text += next.text;
        }
        texts.append(text);
    }
    return texts.join(u'\n');
}

QList<OCRToken> VisionOCRService::ocrTokens(const QList<nelka::NelkaToken> &tokens)
{
    QList<OCRToken> out;
    out.reserve(tokens.size());
    for (const nelka::NelkaToken &t : tokens) {
        OCRToken record;
        record.text = t.text;
        // The kind is stored as its raw value.
        record.kind = nelka::NelkaToken::rawValue(t.kind);
        record.value = t.value;
        if (t.box)
            record.box = OCRBox{t.box->x, t.box->y, t.box->w, t.box->h};
        record.lineID = t.lineID;
        out.append(std::move(record));
    }
    return out;
}

} // namespace kestova
