#pragma once

#include "kestova/model/OCRToken.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kestova {

class OCRService;

// The file half of the import: receipt copies in the receipts folder and the
// text recognition of one receipt. Touches neither the ledger nor the store;
// every failure comes back as a value with a reason the queue row can show.
namespace ReceiptReader {

// What reading one receipt yields. `failure` says why nothing could be read
// ("not a regular file", "no text found", …); empty when text came back.
struct OCRStageResult {
    QString rawText;
    std::optional<QList<OCRToken>> tokens;
    std::optional<QString> storedPath;
    QString failure;
};

// A copy in the receipts folder, or why there is none. A refused file is not
// read at all; one that only could not be copied is read where it lies.
struct StoredCopy {
    std::optional<QString> path;
    QString failure;
    bool refused = false;
};

inline const QString noTextReason = QStringLiteral("no text found");
inline const QString timedOutReason = QStringLiteral("timed out");
inline const QString noCopyReason = QStringLiteral("receipts folder not available");

// A free name in `folder` for `name`: the name itself, or eight characters of
// a new UUID, "_" and the name, drawn again until no file has it.
QString freeStoredName(const QString &folder, const QString &name);

// Checks an outside receipt file and copies it into the receipts folder under
// a free name. Blocking: run it on a worker thread.
StoredCopy copyIntoReceiptsFolder(const QString &path);

// Writes a capture as a JPEG (quality 85) into the receipts folder under a
// free name. Blocking.
StoredCopy saveCameraCapture(const QImage &image, const QString &name);

// Local files are present as they are: there is nothing to wait for.
inline void waitForDownload(const QUrl &) {}

// Pages read so far of how many (the OCR service's page progress).
using PageProgress = std::function<void(int pagesRead, int pageCount)>;

// Recognises the stored copy of a receipt (or a capture still in memory).
// Stops before its next step once `cancel` is set. Never throws. `progress`
// hears of each page read from a file (when the service reads page by page).
QCoro::Task<OCRStageResult> readReceiptText(QString storedPath, QImage capture,
                                            std::shared_ptr<OCRService> ocr, QString region,
                                            std::shared_ptr<std::atomic<bool>> cancel,
                                            PageProgress progress = {});

} // namespace ReceiptReader

} // namespace kestova
