#pragma once

#include "kestova/model/OCRToken.h"
#include "kestova/ocr/OCRService.h"
#include "nelka/NelkaToken.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kestova {

class AsyncSemaphore;
class TextRecognizer;

// Receipt text recognition on the device: PDFs by their text layer or by
// rendering up to four pages, images decoded as stored, and each image
// recognised under one process-wide permit and a 45 s limit. Nothing fails
// towards the caller: a receipt that cannot be read gives an empty text.
//
// The instance holds nothing; the permit, the engine and the token cache are
// process-wide, so any number of instances share them.
class VisionOCRService final : public OCRService {
public:
    // One recognised piece of text with its box: fractions of the image size,
    // origin at the lower-left corner, y growing upwards (x, y, width, height).
    struct TextFragment {
        QString text;
        QRectF box;
    };

    // The text, and the token records when the text came with positioned
    // tokens from the cache; absent (not empty) otherwise.
    using TextWithTokens = std::pair<QString, std::optional<QList<OCRToken>>>;

    // Told after each page of a file is read (a PDF's rendered pages one by
    // one, an image as its single page), on the thread that awaits the
    // reading. Not told for a PDF read from its text layer.
    using PageProgress = std::function<void(int pagesRead, int pageCount)>;

    // A guarded recognition did not finish in time.
    struct OCRTimedOut : std::exception {
        const char *what() const noexcept override { return "recognition timed out"; }
    };
    // The recognition engine failed (or the image cannot be decoded).
    struct RecognitionFailed : std::exception {
        const char *what() const noexcept override { return "recognition failed"; }
    };

    static constexpr std::chrono::milliseconds recognitionTimeout{45'000};
    static constexpr int maxRecognizedPages = 4;
    static constexpr qsizetype tokenCacheCapacity = 32;
    // Images with more pixels are decoded scaled down to this many: text at
    // that size is still well above the glyph height recognition needs.
    static constexpr qint64 recognitionPixelBudget = 16'000'000;

    // Bounds on what one receipt may cost before recognition starts.
    // The text layer is read from the first pages only and cut at a length
    // far beyond any receipt or invoice; a PDF of thousands of pages (or one
    // content stream shared by all of them) costs no more than this.
    static constexpr int maxTextLayerPages = 50;
    static constexpr qsizetype maxTextLayerCharacters = 100'000;
    // A page drawn at twice its size that would pass this many pixels is
    // drawn smaller to fit, never refused.
    static constexpr qint64 maxRenderPixels = qint64(4096) * 4096;
    static constexpr int maxRenderSide = 16'384;
    // An image file claiming more pixels is refused before decoding.
    static constexpr qint64 maxImagePixels = qint64(40) * 1000 * 1000;
    // Parsing a PDF, drawing a page or decoding an image (each in the reader
    // process) that takes longer is stopped.
    static constexpr std::chrono::milliseconds fileStepTimeout{30'000};

    VisionOCRService() = default;

    // What reading a receipt file yields: its text, the tokens when they came
    // from the cache, and why there is no text when the file could not be
    // decoded or is too large to decode ("the JPEG image could not be
    // decoded"); the failure is empty when recognition ran, whatever it found.
    struct FileReading {
        QString text;
        std::optional<QList<OCRToken>> tokens;
        QString failure;
    };
    // A decoded image, or why there is none.
    struct Decoding {
        std::optional<QImage> image;
        QString failure;
    };

    // --- files and captures --------------------------------------------------
    // Dispatches on the file's content, never its extension: a PDF takes the
    // PDF path, an image the image path; anything else, or a file the
    // bounded reader refuses, gives the empty text.
    QCoro::Task<QString> recognizeText(QUrl fileUrl, QString region) override;
    QCoro::Task<TextWithTokens> recognizeTextWithTokens(QUrl fileUrl, QString region,
                                                        PageProgress progress = {});
    // recognizeTextWithTokens, saying why a file gave nothing to recognise.
    QCoro::Task<FileReading> readReceiptFile(QUrl fileUrl, QString region, PageProgress progress = {});
    // For camera captures.
    QCoro::Task<TextWithTokens> recognizeTextWithTokens(QImage image, QString region);
    // The text layer when there is one, otherwise the first four pages
    // rendered and recognised one after the other.
    QCoro::Task<QString> recognizePDF(QUrl fileUrl, QString region, PageProgress progress = {});
    // Throws what the guarded recognition throws; an undecodable file gives
    // the empty text.
    QCoro::Task<QString> recognizeImage(QUrl fileUrl, QString region, PageProgress progress = {});
    // The first image of a file as stored (orientation metadata not applied);
    // none when the file cannot be decoded or claims more than
    // maxImagePixels. PNG, JPG and anything Qt reads, plus HEIC/HEIF.
    static std::optional<QImage> decodeImage(const QString &path);
    // The same, with the words for a file that cannot be decoded or claims
    // too many pixels. A HEIC/HEIF picture is decoded by the reader process,
    // which holds that decoder; the reader itself passes its own.
    static Decoding decodeImageOrSayWhy(const QString &path);
    using HeifDecoder = Decoding (*)(const QString &path);
    static Decoding decodeImageOrSayWhy(const QString &path, HeifDecoder heif);
    static QString tooLargeReason(qint64 width, qint64 height);
    static QString undecodableReason(const QString &typeName);
    static inline const QString unopenedPdfReason =
        QStringLiteral("the PDF could not be opened; the file may be damaged or locked");
    // Files are decoded and text recognised in the reader program alone.
    static inline const QString readerMissingReason =
        QStringLiteral("recognition is unavailable: the reader program kestova-reader is not installed");

    // --- guarded recognition of one image -----------------------------------
    // Takes the permit and races the recognition against the timeout on the
    // shared Clock. At the timeout the engine is told to stop and the permit
    // is given back at once, without waiting for the engine: the next
    // receipt is never held up by one that will not end. (The default engine
    // runs in the reader process and is killed there and then.)
    // Throws OCRTimedOut or RecognitionFailed.
    static QCoro::Task<QString> recognizeText(QImage image, QString region);
    // The steps below run synchronously on a worker thread and stop when
    // `cancel` turns true (throwing TextRecognizer::Cancelled).
    // The document pass, then the line pass when it found no text; a pass
    // cancelled by the timeout is not followed by the other.
    static QString recognizeWithFallback(const QImage &image, const QString &region,
                                         const std::atomic<bool> &cancel);
    // Positioned tokens laid out into text and cached under it; none when
    // nothing was found.
    static std::optional<QString> recognizeDocumentText(const QImage &image, const QString &region,
                                                        const std::atomic<bool> &cancel);
    // Text pieces laid out into text; nothing is cached.
    static QString recognizeTextLegacy(const QImage &image, const QString &region,
                                       const std::atomic<bool> &cancel);

    static QStringList recognitionLanguages(const QString &region);

    // --- token cache ---------------------------------------------------------
    static void storeTokens(const QList<nelka::NelkaToken> &tokens, const QString &text);
    static std::optional<QList<nelka::NelkaToken>> cachedTokens(const QString &text);

    // --- layout --------------------------------------------------------------
    static QString layoutText(const QList<TextFragment> &fragments);
    static QString layoutText(const QList<nelka::NelkaToken> &tokens);
    static QList<OCRToken> ocrTokens(const QList<nelka::NelkaToken> &tokens);

    // --- process-wide values -------------------------------------------------
    static AsyncSemaphore &semaphore();
    // The engine every recognition uses: the one in the reader process (see
    // ReaderRecognizer); without the reader program every recognition fails.
    // Tests put a scripted one in place; null restores the default.
    static std::shared_ptr<TextRecognizer> recognizer();
    static void setRecognizer(std::shared_ptr<TextRecognizer> recognizer);

private:
    // A file's text by its content, telling `progress` page by page.
    QCoro::Task<FileReading> readFile(QUrl fileUrl, QString region, PageProgress progress);
    QCoro::Task<FileReading> readPdf(QUrl fileUrl, QString region, PageProgress progress);
    QCoro::Task<FileReading> readImage(QUrl fileUrl, QString region, PageProgress progress, QString typeName);
};

} // namespace kestova
