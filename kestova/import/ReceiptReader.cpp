#include "kestova/import/ReceiptReader.h"

#include "kestova/model/Ids.h"
#include "kestova/recognition/OCRService.h"
#include "kestova/recognition/VisionOCRService.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/store/DataStore.h"

#include "nelka/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace kestova::ReceiptReader {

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
    // Only a regular file within the size cap whose bytes are an image or a
    // PDF is taken; the bytes checked are the bytes stored.
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::Kind::Receipt);
    if (!file.ok())
        return StoredCopy{std::nullopt, file.message, true};
    const std::optional<QString> folder = DataStore::receiptsFolder();
    if (!folder)
        return StoredCopy{std::nullopt, noCopyReason};
    const QString target = QDir(*folder).filePath(freeStoredName(*folder, QFileInfo(path).fileName()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return StoredCopy{std::nullopt, QStringLiteral("could not be copied")};
    nelka::PrivateFiles::restrict(out);
    if (out.write(file.bytes) != file.bytes.size() || !out.commit())
        return StoredCopy{std::nullopt, QStringLiteral("could not be copied")};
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
    nelka::PrivateFiles::restrict(out);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image) || !out.commit())
        return StoredCopy{std::nullopt, QStringLiteral("could not be saved")};
    return StoredCopy{target, {}};
}

QCoro::Task<OCRStageResult> readReceiptText(QString storedPath, QImage capture,
                                            std::shared_ptr<OCRService> ocr, QString region,
                                            std::shared_ptr<std::atomic<bool>> cancel, PageProgress progress)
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
        const BoundedFile::Result file = BoundedFile::check(storedPath, BoundedFile::Kind::Receipt);
        if (!file.ok()) {
            result.failure = file.message;
            co_return result;
        }
        const QUrl url = QUrl::fromLocalFile(storedPath);
        if (vision) {
            auto [text, tokens] = co_await vision->recognizeTextWithTokens(url, region, std::move(progress));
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
