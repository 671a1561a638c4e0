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
// A row the application left "Parsing…" when it ended: its copy is read again
// at the next start, or, never made, cannot be.
inline const QString closedWhileReadingReason =
    QStringLiteral("reading stopped when Kestova closed; it is read again");
inline const QString closedBeforeCopyReason =
    QStringLiteral("Kestova closed before the receipt was copied; add it again");

// A free name in `folder` for `name`: the name itself, or eight characters of
// a new UUID, "_" and the name, drawn again until no file has it.
QString freeStoredName(const QString &folder, const QString &name);

// Picks the path in the receipts folder a receipt called `name` will be
// stored under, free of files and of the paths already reserved here, so a
// row can name its copy before the copy is made. None when the receipts
// folder cannot be used. A path whose copy failed stays reserved: the ledger
// on disk may still name it.
std::optional<QString> reserveStoredPath(const QString &name);

// Checks an outside receipt file and copies it to `target` (a reserved
// path), or says why not; without a target the file is only checked.
// Blocking: run it on a worker thread.
StoredCopy copyIntoReceiptsFolder(const QString &path, const std::optional<QString> &target);

// Writes a capture as a JPEG (quality 85) to `target`, a reserved path.
// Blocking.
StoredCopy saveCameraCapture(const QImage &image, const QString &target);

// Removes what copies cut short by the end of an earlier run of the
// application left in the receipts folder's working folder. A copy is
// written there and takes its name only when whole.
void removeUnfinishedCopies();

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
