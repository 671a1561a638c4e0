#pragma once

#include "kestova/model/OCRToken.h"
#include "kestova/recognition/OCRService.h"
#include "nelka/NelkaToken.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

class QPdfDocument;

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
    // A page larger than this (in points, either side) is refused rather than
    // rendered: at twice its size it would need gigabytes of bitmap.
    static constexpr double maxPagePoints = 14'400.0;
    static constexpr qsizetype tokenCacheCapacity = 32;
    // Images with more pixels are decoded scaled down to this many: text at
    // that size is still well above the glyph height recognition needs.
    static constexpr qint64 recognitionPixelBudget = 16'000'000;

    VisionOCRService() = default;

    // --- files and captures --------------------------------------------------
    // Dispatches on the file extension (case does not matter): "pdf" takes the
    // PDF path, anything else the image path.
    QCoro::Task<QString> recognizeText(QUrl fileUrl, QString region) override;
    QCoro::Task<TextWithTokens> recognizeTextWithTokens(QUrl fileUrl, QString region);
    // For camera captures.
    QCoro::Task<TextWithTokens> recognizeTextWithTokens(QImage image, QString region);
    // The text layer when there is one, otherwise the first four pages
    // rendered and recognised one after the other.
    QCoro::Task<QString> recognizePDF(QUrl fileUrl, QString region);
    // Throws what the guarded recognition throws; an undecodable file gives
    // the empty text.
    QCoro::Task<QString> recognizeImage(QUrl fileUrl, QString region);
    // The page's media box at twice its point size on white; none for a page
    // that is missing, degenerate or too large.
    static std::optional<QImage> renderPage(QPdfDocument &document, int page);
    // The first image of a file as stored (orientation metadata not applied);
    // none when the file cannot be decoded. PNG, JPG and anything Qt reads,
    // plus HEIC/HEIF.
    static std::optional<QImage> decodeImage(const QString &path);

    // --- guarded recognition of one image -----------------------------------
    // Takes the permit, races the recognition against the timeout on the
    // shared Clock, gives the permit back once the recognition has ended.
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
    // The engine every recognition uses (Tesseract unless replaced). Tests put
    // a scripted one in place; null restores the default.
    static std::shared_ptr<TextRecognizer> recognizer();
    static void setRecognizer(std::shared_ptr<TextRecognizer> recognizer);
};

} // namespace kestova
