/*
 * Holds the import queue's records in a list model and serves each field, plus flags worked out by
 * ReceiptsModel's rules, through roles. A proxy on top keeps only pending rows and orders them by
 * progress. setRecords is the only writer: it compares the incoming ids row by row with the
 * current ones. It then either resets the whole model or signals just the rows whose record or
 * retry flag changed. The proxy reads StatusRole to filter and ProgressKeyRole to sort, and with
 * dynamic sorting on it filters and sorts again after those signals.
 */
#include "kestova/screens/receipts/ImportQueueModel.h"

#include "kestova/screens/receipts/ReceiptsModel.h"

namespace kestova {

void ImportQueueModel::setRecords(const QList<ImportRecord> &records, const QSet<QString> &retryable)
{
    // Rows keep their identity only when the lengths match and every index holds the same id; ids
    // [a,b] becoming [b,a] fail this check and reset the model.
    bool sameRows = records.size() == m_records.size();
    for (qsizetype i = 0; sameRows && i < records.size(); ++i)
        sameRows = records[i].id == m_records[i].id;
    if (!sameRows) {
        beginResetModel();
        m_records = records;
        m_retryable = retryable;
        endResetModel();
        return;
    }
    // Copies of the old state let the comparison run after the members are replaced, and the
    // members are replaced first so that views reading on dataChanged see the new data.
    const QSet<QString> before = m_retryable;
    const QList<ImportRecord> old = m_records;
    m_records = records;
    m_retryable = retryable;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString &id = records[i].id;
        // A row also counts as changed when only its retry flag flips, because CanRetryRole comes
        // from m_retryable and not from the record.
        if (!(old[i] == records[i]) || before.contains(id) != retryable.contains(id)) {
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at);
        }
    }
}

std::optional<ImportRecord> ImportQueueModel::record(const QString &id) const
{
    for (const ImportRecord &r : m_records)
        if (r.id == id)
            return r;
    return std::nullopt;
}

int ImportQueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant ImportQueueModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ImportRecord &r = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return r.name;
    case Qt::AccessibleTextRole:
        return r.name + QStringLiteral(", ") + r.merchant + QStringLiteral(", ") + r.amount +
               QStringLiteral(", ") + r.status;
    case Qt::AccessibleDescriptionRole:
        return ReceiptsModel::reasonLine(r).value_or(QString());
    case IdRole:
        return r.id;
    case MerchantRole:
        return r.merchant;
    case AmountRole:
        return r.amount;
    case StatusRole:
        return r.status;
    case TimeRole:
        return r.time;
    case HasStoredPathRole:
        return r.storedPath.has_value();
    case ProgressRole:
        // An unknown progress becomes an invalid QVariant here, while ProgressKeyRole maps it to 0
        // so the proxy always has a number to sort by.
        return r.progress ? QVariant(*r.progress) : QVariant();
    case ProgressKeyRole:
        return r.progress.value_or(0.0);
    case CanRetryRole:
        return ReceiptsModel::canRetry(r, m_retryable.contains(r.id));
    case ReasonRole:
        return ReceiptsModel::reasonLine(r).value_or(QString());
    case ReadingRole:
        return ReceiptsModel::isBeingRead(r);
    case RescanRole:
        return ReceiptsModel::isFailed(r.status);
    default:
        return {};
    }
}

ImportQueueProxy::ImportQueueProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setSortRole(ImportQueueModel::ProgressKeyRole);
    sort(0, Qt::DescendingOrder);
}

bool ImportQueueProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QString status =
        sourceModel()->index(sourceRow, 0, sourceParent).data(ImportQueueModel::StatusRole).toString();
    return ReceiptsModel::isPending(status);
}

bool ImportQueueProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Ties keep the source order: the proxy sorts stably.
    return left.data(ImportQueueModel::ProgressKeyRole).toDouble() <
           right.data(ImportQueueModel::ProgressKeyRole).toDouble();
}

} // namespace kestova
