#include "kestova/import/ReceiptReader.h"

#include "kestova/model/Ids.h"
#include "kestova/ocr/OCRService.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/DurableFile.h"
#include "kestova/store/DataStore.h"
#include "nelka/PrivateFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>

#include <unistd.h>

namespace kestova::ReceiptReader {

namespace {

// Paths reserved for copies, and the working files being written, by this
// process.
struct Reservations {
    QMutex lock;
    QSet<QString> paths;
    QSet<QString> writing;
};

Reservations &reservations()
{
    static Reservations r;
    return r;
}

// Copies are written here and take their name by a rename once whole.
std::optional<QString> workingFolder()
{
    const std::optional<QString> folder = DataStore::receiptsFolder();
    if (!folder)
        return std::nullopt;
    const QString working = *folder + QStringLiteral("/.incoming");
    if (!nelka::PrivateFiles::makeFolder(working).isEmpty())
        return std::nullopt;
    return working;
}

// Writes `bytes` as a file under `target`, which holds nothing or all of them.
bool placeStoredFile(const QString &target, const QByteArray &bytes)
{
    const std::optional<QString> working = workingFolder();
    if (!working)
        return false;
    const QString part = *working + QLatin1Char('/') + Ids::uuid();
    Reservations &r = reservations();
    {
        QMutexLocker lock(&r.lock);
        r.writing.insert(part);
    }
    const auto done = qScopeGuard([&] {
        QMutexLocker lock(&r.lock);
        r.writing.remove(part);
    });
    QFile out(part);
    const bool opened = out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (opened)
        nelka::PrivateFiles::restrict(out);
    const bool written =
        opened && out.write(bytes) == bytes.size() && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    // A rename never replaces a file: the reserved name is ours alone.
    if (!written || !QFile::rename(part, target)) {
        QFile::remove(part);
        return false;
    }
    // The name is on disk only with its folder: without this, a power cut
    // could keep the row that names the copy and lose the copy's name.
    if (DurableFile::flushFolderOf(target)) {
        QFile::remove(target);
        return false;
    }
    QMutexLocker lock(&r.lock);
    r.paths.remove(target);
    return true;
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

std::optional<QString> reserveStoredPath(const QString &name)
{
    const std::optional<QString> folder = DataStore::receiptsFolder();
    if (!folder || name.isEmpty())
        return std::nullopt;
    const QDir dir(*folder);
    Reservations &r = reservations();
    QMutexLocker lock(&r.lock);
    QString target = dir.filePath(freeStoredName(*folder, name));
    while (r.paths.contains(target))
        target = dir.filePath(freeStoredName(*folder, Ids::uuid().left(8) + QLatin1Char('_') + name));
    r.paths.insert(target);
    return target;
}

StoredCopy copyIntoReceiptsFolder(const QString &path, const std::optional<QString> &target)
{
    // Only a regular file within the size cap whose bytes are an image or a
    // PDF is taken; the bytes checked are the bytes stored.
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::Kind::Receipt);
    if (!file.ok())
        return StoredCopy{std::nullopt, file.message, true};
    if (!target)
        return StoredCopy{std::nullopt, noCopyReason};
    if (!placeStoredFile(*target, file.bytes))
        return StoredCopy{std::nullopt, QStringLiteral("could not be copied")};
    return StoredCopy{target, {}};
}

StoredCopy saveCameraCapture(const QImage &image, const QString &target)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!buffer.open(QIODevice::WriteOnly) || !writer.write(image) || !placeStoredFile(target, bytes))
        return StoredCopy{std::nullopt, QStringLiteral("could not be saved")};
    return StoredCopy{target, {}};
}

void removeUnfinishedCopies()
{
    const std::optional<QString> folder = DataStore::receiptsFolder();
    if (!folder)
        return;
    const QDir working(*folder + QStringLiteral("/.incoming"));
    if (!working.exists())
        return;
    Reservations &r = reservations();
    const QStringList names = working.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QMutexLocker lock(&r.lock);
    for (const QString &name : names) {
        const QString part = working.filePath(name);
        if (!r.writing.contains(part))
            QFile::remove(part);
    }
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
            VisionOCRService::FileReading read =
                co_await vision->readReceiptFile(url, region, std::move(progress));
            result.rawText = std::move(read.text);
            result.tokens = std::move(read.tokens);
            // A file that could not be decoded, or is too large to, says so.
            result.failure = std::move(read.failure);
        } else {
            result.rawText = co_await ocr->recognizeText(url, region);
        }
    }
    if (result.rawText.isEmpty() && result.failure.isEmpty())
        result.failure = noTextReason;
    co_return result;
}

} // namespace kestova::ReceiptReader
