/*
 * Connects the store's import ledger to the queue shown on screen and turns the screen's intents
 * into store calls. Each queueChanged from the store reloads the queue model, behind the pending
 * proxy, and then emits changed for the view. The import and prewarm calls go through Checks, so
 * tests can swap them without a real store. The static rules decide pending, failed, retry,
 * preview and reason text from an ImportRecord or its status string alone.
 */
#include "kestova/screens/receipts/ReceiptsModel.h"

#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/screens/receipts/ReceiptDropReader.h"
#include "kestova/store/DataStore.h"

#include <QFileInfo>

namespace kestova {

// The defaults call the store and the parser directly; a test replaces just the member it needs to
// observe.
ReceiptsModel::Checks::Checks()
    : importFiles([](DataStore &store, const QList<QUrl> &urls) { store.importFiles(urls); }),
      importCameraImage([](DataStore &store, const QImage &photo) { store.importCameraImage(photo); }),
      prewarm([] { FoundationModelsParser::prewarm(); })
{
}

ReceiptsModel::ReceiptsModel(DataStore &store, Checks checks, QObject *parent)
    : QObject(parent), m_store(store), m_checks(std::move(checks))
{
    // The proxy is attached before the first sync, so pendingCount is already right when the
    // constructor returns.
    m_pending.setSourceModel(&m_queue);
    syncQueue();
    // Sync first, then emit, so a view re-rendering on changed reads the new rows and count.
    connect(&m_store, &DataStore::queueChanged, this, [this] {
        syncQueue();
        emit changed();
    });
}

void ReceiptsModel::syncQueue()
{
    // The ids of the store's pending sources, handed to the queue model with the ledger's imports.
    QSet<QString> kept;
    for (auto it = m_store.pendingSources().cbegin(); it != m_store.pendingSources().cend(); ++it)
        kept.insert(it.key());
    m_queue.setRecords(m_store.data().imports, kept);
    // A hovered row that left the ledger is forgotten so the delegate highlights nothing stale.
    if (m_hovered && !m_queue.record(*m_hovered))
        m_hovered.reset();
}

QString ReceiptsModel::pendingCountText() const
{
    return QStringLiteral("%1 pending").arg(pendingCount());
}

void ReceiptsModel::setHoveredImport(const std::optional<QString> &id)
{
    // The guard avoids a changed signal, and with it a full re-render, on every pointer move
    // within one row.
    if (m_hovered == id)
        return;
    m_hovered = id;
    emit changed();
}

void ReceiptsModel::appeared()
{
    m_checks.prewarm();
}

void ReceiptsModel::browse()
{
    emit browseRequested();
}

void ReceiptsModel::openCamera()
{
    emit cameraRequested();
}

void ReceiptsModel::filesChosen(const QStringList &paths)
{
    // An empty list is the cancelled open panel; no import is started.
    if (paths.isEmpty())
        return;
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    m_checks.importFiles(m_store, urls);
}

void ReceiptsModel::dropped(const QList<QUrl> &urls)
{
    ReceiptDropReader::deliver(
        urls, [this](const QList<QUrl> &files) { m_checks.importFiles(m_store, files); },
        [this](const QString &message) { m_store.showToast(message, DataStore::ToastKind::failure); });
}

void ReceiptsModel::captured(const QImage &photo)
{
    if (!photo.isNull())
        m_checks.importCameraImage(m_store, photo);
}

void ReceiptsModel::preview(const QString &importId)
{
    // Only ids present in the queue are previewed; an unknown id does nothing, with no toast.
    const std::optional<ImportRecord> row = m_queue.record(importId);
    if (!row)
        return;
    switch (previewDecision(row->storedPath)) {
    case PreviewDecision::open:
        emit previewRequested(*row->storedPath);
        break;
    case PreviewDecision::noPath:
        m_store.showToast(noPathToast, DataStore::ToastKind::failure);
        break;
    case PreviewDecision::missing:
        m_store.showToast(missingFileToast, DataStore::ToastKind::failure);
        break;
    }
}

void ReceiptsModel::rescan(const QString &importId)
{
    m_store.rescanReceipt(importId);
}

void ReceiptsModel::remove(const QString &importId)
{
    m_store.removeImport(importId);
}

ReceiptsModel::PreviewDecision ReceiptsModel::previewDecision(const std::optional<QString> &storedPath)
{
    // No stored copy at all, e.g. a row saved without one, gives noPath; a path that exists only
    // elsewhere gives missing.
    if (!storedPath)
        return PreviewDecision::noPath;
    // The path comes from the ledger, which a restored backup or the synced
    // copy may have written: only our own receipt copies are opened.
    if (!QFileInfo(*storedPath).isFile() || !DataStore::isInsideReceiptsFolder(*storedPath))
        return PreviewDecision::missing;
    return PreviewDecision::open;
}

bool ReceiptsModel::canRetry(const ImportRecord &record, bool sourceKept)
{
    return record.storedPath.has_value() || sourceKept;
}

bool ReceiptsModel::isPending(const QString &status)
{
    // Every status other than these two counts as pending, so "Parsing…", "Unreadable" and "Scan
    // Failed" rows all stay in the queue.
    return status != QStringLiteral("Parsed") && status != QStringLiteral("Possible Duplicate");
}

bool ReceiptsModel::isFailed(const QString &status)
{
    return status == QStringLiteral("Unreadable") || status == QStringLiteral("Scan Failed");
}

std::optional<QString> ReceiptsModel::reasonText(const QString &status)
{
    if (status == QStringLiteral("Unreadable"))
        return QStringLiteral("No receipt fields found in the text.");
    if (status == QStringLiteral("Scan Failed"))
        return QStringLiteral("No text could be read, or reading stopped.");
    return std::nullopt;
}

std::optional<QString> ReceiptsModel::reasonLine(const ImportRecord &record)
{
    // A reason of the row's own would be contradicted by the general one.
    if (record.merchant.startsWith(record.status + QStringLiteral(" \u2014 ")))
        return std::nullopt;
    const QString failure = record.failure.value_or(QString());
    // A kept failure is capitalised and closed with a full stop only if missing: "reading stopped"
    // becomes "Reading stopped.", while "Timed out." stays as it is.
    if (isFailed(record.status) && !failure.isEmpty())
        return failure.left(1).toUpper() + failure.mid(1) +
               (failure.endsWith(u'.') ? QString() : QStringLiteral("."));
    return reasonText(record.status);
}

bool ReceiptsModel::isBeingRead(const ImportRecord &record)
{
    // A missing progress counts as 0, so a "Parsing…" row without progress is treated as waiting,
    // not being read.
    return record.status == parsingStatus && record.progress.value_or(0) >= ImportRecord::readingProgress;
}

QStringList ReceiptsModel::panelFilters()
{
    // Receipts only: a file of another kind cannot be chosen here (a dropped
    // one still gets its row, which says why it cannot be read).
    return {QStringLiteral("Receipts (*.pdf *.png *.jpg *.jpeg *.heic *.heif *.PDF *.PNG *.JPG *.JPEG *.HEIC "
                           "*.HEIF *.gif *.bmp *.tif *.tiff *.webp)")};
}

} // namespace kestova
