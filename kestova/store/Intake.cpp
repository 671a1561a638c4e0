// Handing receipts to the import pipeline and managing its queue.
#include "kestova/store/DataStore.h"

#include "kestova/model/Ids.h"

#include <QPointer>

namespace kestova {

void DataStore::importFiles(const QList<QUrl> &urls)
{
    QList<ReceiptSource> sources;
    sources.reserve(urls.size());
    for (const QUrl &url : urls)
        sources.append(ReceiptSource::file(url));
    startImport(sources);
}

QString DataStore::newCameraCaptureName()
{
    return QStringLiteral("camera_%1.jpg").arg(Ids::bounded(1000, 9999));
}

void DataStore::importCameraImage(const QImage &image)
{
    startImport({ReceiptSource::camera(image, newCameraCaptureName())});
}

void DataStore::rescanReceipt(const QString &importId)
{
    const ImportRecord *row = nullptr;
    for (const ImportRecord &r : std::as_const(m_data.imports)) {
        if (r.id == importId) {
            row = &r;
            break;
        }
    }
    if (!row || row->status == QStringLiteral("Parsing\u2026"))
        return;
    if (!row->storedPath && !m_pendingSources.contains(importId)) {
        showToast(QStringLiteral("Original file not available \u2014 re-import to rescan"),
                  ToastKind::failure);
        return;
    }
    // Started from the event loop so this returns first; a store gone by
    // then starts nothing.
    QMetaObject::invokeMethod(
        this, [this, importId] { rerunImport(importId); }, Qt::QueuedConnection);
}

void DataStore::keepDuplicate(const QString &importId)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_data.pendingDuplicates.size(); ++i) {
        if (m_data.pendingDuplicates[i].importId == importId) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    if (!mutateData([&](AppData &data) {
            PendingDuplicate kept = data.pendingDuplicates.takeAt(index);
            // Pinned, so the duplicate search never flags it again.
            kept.txn.potentialDuplicateOf.reset();
            kept.txn.pinnedFields.insert(QStringLiteral("duplicate"));
            data.txns.prepend(kept.txn);
            if (kept.invoice)
                data.invoices.prepend(*kept.invoice);
            for (ImportRecord &row : data.imports) {
                if (row.id == importId) {
                    row.status = QStringLiteral("Parsed");
                    break;
                }
            }
        }))
        return;
    saveNow();
    showToast(QStringLiteral("Receipt kept \u2014 not a duplicate"));
}

void DataStore::removeImport(const QString &importId)
{
    if (!mutateData([&](AppData &data) {
            for (const ImportRecord &row : std::as_const(data.imports)) {
                if (row.id != importId)
                    continue;
                removeStoredReceipt(row.storedPath);
                if (row.linkedTxnId)
                    data.txns.removeIf([&](const Transaction &t) { return t.id == *row.linkedTxnId; });
                if (row.linkedInvId)
                    data.invoices.removeIf([&](const Invoice &i) { return i.id == *row.linkedInvId; });
                break;
            }
            // A kept source needs no closing here: reading a file on this
            // platform opens no access that would have to be ended.
            m_pendingSources.remove(importId);
            m_importFailures.remove(importId);
            data.pendingDuplicates.removeIf(
                [&](const PendingDuplicate &d) { return d.importId == importId; });
            data.imports.removeIf([&](const ImportRecord &r) { return r.id == importId; });
        }))
        return;
    saveNow();
    showToast(QStringLiteral("Import removed"));
}

} // namespace kestova
