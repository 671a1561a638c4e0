// Handing receipts to the import pipeline and managing its queue.
#include "kestova/store/DataStore.h"

#include "kestova/model/Ids.h"

#include <QPointer>

#include <algorithm>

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
    Transaction kept = m_data.pendingDuplicates.at(index).txn;
    // Pinned, so the duplicate search never flags it again.
    kept.potentialDuplicateOf.reset();
    kept.pinnedFields.insert(QStringLiteral("duplicate"));
    // The transaction goes first and the row reads "Parsed" where they stand,
    // rather than by copying a ledger of perhaps 100,000 transactions.
    InPlaceWrites writes;
    writes.txns.append({TxnWrite::Kind::prepend, 0, std::move(kept)});
    for (qsizetype i = 0; i < m_data.imports.size(); ++i) {
        if (m_data.imports.at(i).id == importId) {
            ImportRecord row = m_data.imports.at(i);
            row.status = QStringLiteral("Parsed");
            writes.rows.append({i, std::move(row)});
            break;
        }
    }
    if (!writeInPlace(std::move(writes), [&](AppData &data) {
            const PendingDuplicate parked = data.pendingDuplicates.takeAt(index);
            if (parked.invoice)
                data.invoices.prepend(*parked.invoice);
        }))
        return;
    saveNow();
    confirmEdit(QStringLiteral("Receipt kept \u2014 not a duplicate"));
}

void DataStore::removeImport(const QString &importId)
{
    const auto row = std::find_if(m_data.imports.cbegin(), m_data.imports.cend(),
                                  [&](const ImportRecord &r) { return r.id == importId; });
    const bool found = row != m_data.imports.cend();
    const std::optional<QString> storedPath = found ? row->storedPath : std::nullopt;
    const std::optional<QString> linkedTxnId = found ? row->linkedTxnId : std::nullopt;
    const std::optional<QString> linkedInvId = found ? row->linkedInvId : std::nullopt;
    const auto dropTheRest = [&](AppData &data) {
        if (linkedInvId)
            data.invoices.removeIf([&](const Invoice &i) { return i.id == *linkedInvId; });
        data.pendingDuplicates.removeIf([&](const PendingDuplicate &d) { return d.importId == importId; });
        data.imports.removeIf([&](const ImportRecord &r) { return r.id == importId; });
    };
    bool written = false;
    if (linkedTxnId && txnIndex().idCount(*linkedTxnId) == 1) {
        // Taken out where it stands rather than by copying the ledger.
        const std::optional<qsizetype> at = txnPosition(*linkedTxnId);
        Q_ASSERT(at);
        written = at && writeTransaction({TxnWrite::Kind::take, *at, {}}, dropTheRest);
    } else {
        // No transaction holds the id, or several do (a stored oddity).
        written = mutateData([&](AppData &data) {
            if (linkedTxnId)
                data.txns.removeIf([&](const Transaction &t) { return t.id == *linkedTxnId; });
            dropTheRest(data);
        });
    }
    if (!written)
        return;
    if (found)
        removeStoredReceipt(storedPath);
    // A kept source needs no closing here: reading a file on this platform
    // opens no access that would have to be ended.
    m_pendingSources.remove(importId);
    saveNow();
    confirmEdit(QStringLiteral("Import removed"));
}

} // namespace kestova
