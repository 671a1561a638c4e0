/*
 * Turns the store's analysis history into a flat list model whose rows are either runs or the
 * details of an unfolded run. The runs are copied from the store on construction and on every
 * analysisChanged. m_rows then holds Entry records that point into that copy by run and detail
 * index, while m_expanded keeps the ids of unfolded runs. Toggling inserts or removes detail rows
 * in place with row signals, whereas reload resets the whole model. data() answers by row kind,
 * reading through the Entry's indexes.
 */
#include "kestova/screens/overview/AnalysisHistoryModel.h"

#include "kestova/screens/overview/InsightsModel.h"
#include "kestova/store/DataStore.h"

namespace kestova {

AnalysisHistoryModel::AnalysisHistoryModel(DataStore &store, const QLocale &locale, const QTimeZone &timeZone,
                                           QObject *parent)
    : QAbstractListModel(parent), m_store(store), m_locale(locale), m_timeZone(timeZone)
{
    // Every store change resets the list, so it follows a clear made elsewhere as well as one made
    // through clearHistory.
    connect(&store, &DataStore::analysisChanged, this, &AnalysisHistoryModel::reload);
    reload();
}

QString AnalysisHistoryModel::enrichedText(qint64 receipts)
{
    // Only exactly 1 is singular: 1 gives "1 receipt updated", while 0 and 2 give "0 receipts
    // updated" and "2 receipts updated".
    return QString::number(receipts) + QStringLiteral(" receipt") +
           (receipts == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" updated");
}

QString AnalysisHistoryModel::runDateText(TimeStamp date, const QLocale &locale, const QTimeZone &timeZone)
{
    // The stamp is moved into the given zone before formatting, so the date and time shown are
    // that zone's local ones.
    const QDateTime local = fromTimeStamp(date).toTimeZone(timeZone);
    return locale.toString(local.date(), InsightsModel::abbreviatedDateFormat(locale)) +
           QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat);
}

void AnalysisHistoryModel::reload()
{
    beginResetModel();
    // The model reads only from its own copy. Every Entry's run index refers to this list.
    m_runs = m_store.data().analysisHistory;
    // Runs that are still on record keep their unfolding.
    QSet<QString> kept;
    for (const AnalysisRun &run : std::as_const(m_runs)) {
        if (m_expanded.contains(run.id))
            kept.insert(run.id);
    }
    // Ids of runs no longer on record are dropped, so m_expanded holds only ids present in m_runs.
    m_expanded = kept;
    // Rows are rebuilt inside the reset, so views never see rows that are out of step with the
    // runs.
    rebuildRows();
    endResetModel();
    emit historyChanged();
}

QList<AnalysisHistoryModel::Entry> AnalysisHistoryModel::detailsOf(int run) const
{
    QList<Entry> out;
    const AnalysisRun &r = m_runs[run];
    // The receipts it changed when it holds any, else the cards it made.
    if (!r.receiptChanges.isEmpty()) {
        for (int i = 0; i < r.receiptChanges.size(); ++i)
            out.append({Kind::receiptChange, run, i});
    } else {
        for (int i = 0; i < r.insights.size(); ++i)
            out.append({Kind::insight, run, i});
    }
    return out;
}

void AnalysisHistoryModel::rebuildRows()
{
    m_rows.clear();
    for (int i = 0; i < m_runs.size(); ++i) {
        // A run row is followed directly by its details when unfolded. For example, runs A
        // (unfolded, with 2 changes) and B give the rows A, A's change 0, A's change 1, B.
        m_rows.append({Kind::run, i});
        if (m_expanded.contains(m_runs[i].id))
            m_rows.append(detailsOf(i));
    }
}

int AnalysisHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool AnalysisHistoryModel::isExpanded(int row) const
{
    // Detail rows and rows out of range read as folded.
    return row >= 0 && row < m_rows.size() && m_rows[row].kind == Kind::run &&
           m_expanded.contains(m_runs[m_rows[row].run].id);
}

int AnalysisHistoryModel::rowOfRun(const QString &id) const
{
    // A linear scan, since unfolded details shift the positions of the runs below them.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == Kind::run && m_runs[m_rows[i].run].id == id)
            return i;
    }
    return -1;
}

bool AnalysisHistoryModel::toggle(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != Kind::run)
        return false;
    const int run = m_rows[row].run;
    const QString id = m_runs[run].id;
    // Details come from the same detailsOf that rebuildRows uses, so the rows inserted or removed
    // here match the block under the run.
    const QList<Entry> details = detailsOf(run);
    if (m_expanded.contains(id)) {
        m_expanded.remove(id);
        if (!details.isEmpty()) {
            // The removed range is the n rows right after the run. A run at row 3 with 2 details
            // loses rows 4 and 5.
            beginRemoveRows({}, row + 1, row + int(details.size()));
            m_rows.remove(row + 1, details.size());
            endRemoveRows();
        }
    } else {
        m_expanded.insert(id);
        if (!details.isEmpty()) {
            beginInsertRows({}, row + 1, row + int(details.size()));
            // Inserted at increasing positions, so the details keep the order detailsOf gave them.
            for (qsizetype i = 0; i < details.size(); ++i)
                m_rows.insert(row + 1 + i, details[i]);
            endInsertRows();
        }
    }
    // The chevron turns also when there is nothing to unfold.
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {ExpandedRole});
    return true;
}

void AnalysisHistoryModel::clearHistory()
{
    // This only asks the store. The rows change later, when analysisChanged triggers reload.
    m_store.clearAnalysisHistory();
}

QVariant AnalysisHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Entry &entry = m_rows[index.row()];
    const AnalysisRun &run = m_runs[entry.run];
    // KindRole is answered for every kind, before the per-kind switch.
    if (role == KindRole)
        return int(entry.kind);
    switch (entry.kind) {
    case Kind::run:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return runDateText(run.date, m_locale, m_timeZone);
        case IdRole:
            return run.id;
        case ExpandedRole:
            return m_expanded.contains(run.id);
        case EnrichedTextRole:
            // A run that enriched no receipts gives an empty string, which the delegate takes as
            // no line.
            return run.receiptsEnriched >= 1 ? enrichedText(run.receiptsEnriched) : QString();
        }
        break;
    case Kind::receiptChange: {
        const ReceiptChange &change = run.receiptChanges[entry.detail];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return change.merchant;
        case IdRole:
            return change.id;
        case FieldChangesRole: {
            // Each field change becomes a three-string list in field, old, new order, the shape
            // the delegate checks for.
            QVariantList lines;
            for (const ReceiptChange::FieldChange &field : change.fieldChanges)
                lines.append(QStringList{field.field, field.oldValue, field.newValue});
            return lines;
        }
        }
        break;
    }
    case Kind::insight: {
        const Insight &insight = run.insights[entry.detail];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return insight.title;
        case IdRole:
            return insight.id;
        case TagRole:
            return int(insight.tag);
        case ImpactRole:
            return insight.impact;
        }
        break;
    }
    }
    // Any role that a kind does not handle falls through to an invalid QVariant.
    return {};
}

} // namespace kestova
