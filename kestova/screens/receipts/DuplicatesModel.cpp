/*
 * Turns the store's parked duplicate receipts into rows for a list view and routes the screen's
 * preview, Keep and Delete actions back to the store. DuplicatesModel rebuilds its
 * DuplicateListModel through sync on construction and whenever the store reports a queue or
 * transaction change, then emits changed. rowsOf pairs each pending receipt with the first
 * transaction carrying the id it may duplicate, and rowOf formats that pairing into display
 * strings.
 */
#include "kestova/screens/receipts/DuplicatesModel.h"

#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/screens/receipts/ReceiptsModel.h"
#include "kestova/store/DataStore.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace kestova {

// A full reset rather than finer signals: attached views drop all rows and read them again.
void DuplicateListModel::setRows(QList<DuplicateRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int DuplicateListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DuplicateListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DuplicateRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case MerchantRole:
        return row.merchant;
    case Qt::AccessibleTextRole:
        // Assistive text is the merchant, a comma and the amount.
        return row.merchant + QStringLiteral(", ") + row.amount;
    case Qt::AccessibleDescriptionRole:
    case DuplicateLineRole:
        // Returns an invalid QVariant when no earlier transaction was found, which the delegate
        // uses to skip the second line.
        return row.duplicateLine ? QVariant(*row.duplicateLine) : QVariant();
    case ImportIdRole:
        return row.importId;
    case AmountRole:
        return row.amount;
    default:
        return {};
    }
}

DuplicatesModel::DuplicatesModel(DataStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    sync();
    // Keep and Delete change the queue; a deleted original changes the lines.
    connect(&m_store, &DataStore::queueChanged, this, &DuplicatesModel::sync);
    connect(&m_store, &DataStore::transactionsChanged, this, &DuplicatesModel::sync);
}

void DuplicatesModel::sync()
{
    m_rows.setRows(rowsOf(m_store.data().pendingDuplicates, m_store.data().txns));
    emit changed();
}

DuplicateRow DuplicatesModel::rowOf(const PendingDuplicate &pending, const Transaction *original)
{
    DuplicateRow row;
    row.importId = pending.importId;
    row.merchant = pending.txn.merchant;
    // Amounts show without their sign: a stored -12.5 is formatted from 12.5 in its own currency.
    row.amount = formatMoney(std::abs(pending.txn.amount), pending.txn.currencyCode);
    if (original)
        row.duplicateLine = QStringLiteral("May duplicate %1 \u00b7 %2 \u00b7 %3")
                                .arg(original->merchant, dateLabelWithYear(original->date),
                                     formatMoney(std::abs(original->amount), original->currencyCode));
    return row;
}

QList<DuplicateRow> DuplicatesModel::rowsOf(const QList<PendingDuplicate> &pending,
                                            const QList<Transaction> &txns)
{
    // The first transaction of each id, looked up once per row.
    QHash<QString, const Transaction *> byId;
    // The id lookup is built only when something is pending. wanted limits the hash to the ids
    // actually referenced, and the first transaction with a given id wins over later ones.
    if (!pending.isEmpty()) {
        QSet<QString> wanted;
        for (const PendingDuplicate &p : pending)
            wanted.insert(p.duplicateOfTxnId);
        for (const Transaction &t : txns)
            if (wanted.contains(t.id) && !byId.contains(t.id))
                byId.insert(t.id, &t);
    }
    QList<DuplicateRow> rows;
    rows.reserve(pending.size());
    for (const PendingDuplicate &p : pending)
        rows.append(rowOf(p, byId.value(p.duplicateOfTxnId, nullptr)));
    return rows;
}

void DuplicatesModel::preview(const QString &importId)
{
    // Only the first import record with the id is considered; whether or not it opens, the loop
    // stops there.
    for (const ImportRecord &r : m_store.data().imports) {
        if (r.id != importId)
            continue;
        if (ReceiptsModel::previewDecision(r.storedPath) == ReceiptsModel::PreviewDecision::open) {
            emit previewRequested(*r.storedPath);
            return;
        }
        break;
    }
    // Reached when no record matches or when its stored file may not be opened.
    m_store.showToast(unavailableToast, DataStore::ToastKind::failure);
}

void DuplicatesModel::keep(const QString &importId)
{
    // Nothing changes locally here; the list is rebuilt only by sync when the store signals.
    m_store.keepDuplicate(importId);
}

void DuplicatesModel::remove(const QString &importId)
{
    m_store.removeImport(importId);
}

} // namespace kestova
