#include "kestova/import/ReceiptReader.h"

#include "kestova/model/Ids.h"
#include "kestova/recognition/OCRService.h"
#include "kestova/recognition/VisionOCRService.h"
#include "kestova/store/DataStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace kestova::ReceiptReader {

namespace {

// Until the shared bounded reader is in place: a receipt must be a regular,
// non-empty file.
QString refusalOf(const QFileInfo &info)
{
    if (!info.exists() || !info.isFile())
        return QStringLiteral("not a regular file");
    if (info.size() == 0)
        return QStringLiteral("empty file");
    return {};
}

} // namespace

QString freeStoredName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString candidate = name;
    while (QFileInfo::exists(dir.filePath(candidate)))
        candidate = Ids::uuid().left(8) + QLatin1Char('_') + name;
    return candidate;
}

StoredCopy copyIntoReceiptsFolder(const QString &path)
{
    const QFileInfo info(path);
    if (QString refusal = refusalOf(info); !refusal.isEmpty())
        return StoredCopy{std::nullopt, refusal, true};
    const std::optional<QString> folder = DataStore::receiptsFolder();
    if (!folder)
        return StoredCopy{std::nullopt, noCopyReason};
    const QString target = QDir(*folder).filePath(freeStoredName(*folder, info.fileName()));
    if (!QFile::copy(path, target)) {
        QFile source(path);
        QSaveFile out(target);
        if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
            out.write(source.readAll()) < 0 || !out.commit())
            return StoredCopy{std::nullopt, QStringLiteral("could not be copied")};
    }
    return StoredCopy{target, {}};
}

StoredCopy saveCameraCapture(const QImage &image, const QString &name)
{
    const std::optional<QString> folder = DataStore::receiptsFolder();
    if (!folder)
        return StoredCopy{std::nullopt, noCopyReason};
    // Two captures may draw the same number: the second gets a name of its own.
    const QString target = QDir(*folder).filePath(freeStoredName(*folder, name));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return StoredCopy{std::nullopt, QStringLiteral("could not be saved")};
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image) || !out.commit())
        return StoredCopy{std::nullopt, QStringLiteral("could not be saved")};
    return StoredCopy{target, {}};
}

QCoro::Task<OCRStageResult> readReceiptText(QString storedPath, QImage capture,
                                            std::shared_ptr<OCRService> ocr, QString region,
                                            std::shared_ptr<std::atomic<bool>> cancel)
{
    OCRStageResult result;
    if (!storedPath.isEmpty())
        result.storedPath = storedPath;
    if (cancel && cancel->load()) {
        result.failure = timedOutReason;
        co_return result;
    }
    auto *vision = dynamic_cast<VisionOCRService *>(ocr.get());
    if (!capture.isNull()) {
        if (vision) {
            auto [text, tokens] = co_await vision->recognizeTextWithTokens(capture, region);
            result.rawText = std::move(text);
            result.tokens = std::move(tokens);
        }
    } else if (!storedPath.isEmpty()) {
        const QFileInfo info(storedPath);
        if (QString refusal = refusalOf(info); !refusal.isEmpty()) {
            result.failure = refusal;
            co_return result;
        }
        const QUrl url = QUrl::fromLocalFile(storedPath);
        if (vision) {
            auto [text, tokens] = co_await vision->recognizeTextWithTokens(url, region);
            result.rawText = std::move(text);
            result.tokens = std::move(tokens);
        } else {
            result.rawText = co_await ocr->recognizeText(url, region);
        }
    }
    if (result.rawText.isEmpty())
        result.failure = noTextReason;
    co_return result;
}

} // namespace kestova::ReceiptReader
