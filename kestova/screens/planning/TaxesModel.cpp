/*
 * Presents a TaxSummary of the store's transactions to the taxes screen. TaxesModel keeps the
 * summary, the formatted figures and the write-off rows, while TaxRowsModel holds only the rows a
 * list view shows. A change of transactions goes through follow, which applies the store's single
 * recorded change to the summary when it can and rebuilds it with TaxSummary::of otherwise. Either
 * way, listChanged then reformats the write-offs and figures and emits changed. m_revision records
 * which store revision the summary reflects, so a repeated signal does nothing.
 */
#include "kestova/screens/planning/TaxesModel.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/store/DataStore.h"

#include <algorithm>
#include <cmath>

namespace kestova {

TaxRowsModel::TaxRowsModel(QObject *parent) : QAbstractListModel(parent) {}

namespace {

QList<TaxSummary::Row> firstRows(const QList<TaxSummary::Row> &rows, qsizetype shown)
{
    // A shown count below 0 gives no rows, and one above the list's size gives all of them.
    return rows.first(std::clamp<qsizetype>(shown, 0, rows.size()));
}

// What a row shows; its place in the ledger is not shown.
bool showsAlike(const TaxSummary::Row &a, const TaxSummary::Row &b)
{
    // order is left out, so an insertion earlier in the ledger, which shifts order on every later
    // row, does not count as a change to what those rows show.
    return a.id == b.id && a.date == b.date && a.merchant == b.merchant && a.category == b.category &&
           a.amount == b.amount;
}

} // namespace

void TaxRowsModel::setRows(const QList<TaxSummary::Row> &rows, qsizetype shown)
{
    // Used when the whole summary is rebuilt: views drop everything and read the rows again.
    beginResetModel();
    m_rows = firstRows(rows, shown);
    endResetModel();
}

void TaxRowsModel::updateRows(const QList<TaxSummary::Row> &rows, qsizetype shown)
{
    QList<TaxSummary::Row> next = firstRows(rows, shown);
    const qsizetype n = m_rows.size();
    const qsizetype m = next.size();
    // The rows alike at both ends stay; between them the old rows give way
    // to the new ones: the common count changes, the rest comes or goes.
    qsizetype head = 0;
    while (head < n && head < m && showsAlike(m_rows.at(head), next.at(head)))
        ++head;
    qsizetype tail = 0;
    // tail is bounded by what head left on each side, so the two ends never count the same row
    // twice.
    while (tail < n - head && tail < m - head && showsAlike(m_rows.at(n - 1 - tail), next.at(m - 1 - tail)))
        ++tail;
    const qsizetype was = n - head - tail;
    // Example: old A,B,C,D and new A,X,Y,C,D give head 1, tail 2, was 1 and now 2. One row is
    // inserted at 2 holding Y, then row 1 reports a data change from B to X.
    const qsizetype now = m - head - tail;
    if (was > now) {
        beginRemoveRows(QModelIndex(), int(head + now), int(head + was - 1));
        m_rows.remove(head + now, was - now);
        endRemoveRows();
    } else if (now > was) {
        beginInsertRows(QModelIndex(), int(head + was), int(head + now - 1));
        // Placeholders are inserted and filled before endInsertRows, so views reading the new rows
        // on that signal see their real values.
        m_rows.insert(head + was, now - was, TaxSummary::Row{});
        for (qsizetype i = head + was; i < head + now; ++i)
            m_rows[i] = next.at(i);
        endInsertRows();
    }
    // After the insert or removal the sizes match, and the rows alike at both ends are unchanged,
    // so the whole list can be taken from next.
    m_rows = std::move(next);
    const qsizetype changed = std::min(was, now);
    if (changed > 0)
        emit dataChanged(index(int(head)), index(int(head + changed - 1)));
}

int TaxRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TaxRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TaxSummary::Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.merchant;
    case IdRole:
        return row.id;
    case DateRole:
        return shortDateLabel(row.date);
    case CategoryRole:
        return row.category;
    case AmountRole:
        // Amounts are stored below 0, so the sign is flipped for display: -1234.5 goes to
        // wholeDollars as 1234.5.
        return wholeDollars(-row.amount);
    default:
        return {};
    }
}

QHash<int, QByteArray> TaxRowsModel::roleNames() const
{
    // Starting from the base names keeps the standard roles, such as display, next to the four
    // added here.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(DateRole, "date");
    names.insert(CategoryRole, "category");
    names.insert(AmountRole, "amount");
    return names;
}

TaxesModel::TaxesModel(DataStore &store, qsizetype previewCount, QObject *parent)
    : QObject(parent), m_store(store), m_previewCount(previewCount)
{
    connect(&store, &DataStore::transactionsChanged, this, &TaxesModel::follow);
    // A new month leaves the list and the write-offs alone; only the two figures are recomputed.
    connect(&store, &DataStore::selectedMonthChanged, this, [this] {
        refreshFigures();
        emit changed();
    });
    rebuild();
}

QString TaxesModel::setAsideText(double quarterProfit)
{
    // For example, 10003 gives 2500.75, which rounds to 2501. A loss or zero gives "$0" because
    // the result is not above 0.
    const double s = std::round(quarterProfit * 0.25);
    return s > 0 ? wholeDollars(s) : QStringLiteral("$0");
}

void TaxesModel::refreshFigures()
{
    const Metrics &metrics = m_store.metrics();
    m_deductibleTotal = wholeDollars(metrics.deductibleYTD);
    m_setAside = setAsideText(metrics.qProfit);
}

void TaxesModel::rebuild()
{
    m_summary = TaxSummary::of(m_store.data().txns);
    // Recorded so follow can skip signals for revisions already included.
    m_revision = m_store.transactionsRevision();
    m_rows.setRows(m_summary.rows, shownCount());
    listChanged();
}

void TaxesModel::follow()
{
    const quint64 revision = m_store.transactionsRevision();
    if (revision == m_revision)
        return; // already followed, from a change made while the signal was on its way
    const DataStore::TransactionChange *change = m_store.transactionChangeSince(m_revision);
    // Falls back to rebuild when the store has no change recorded since m_revision, or when apply
    // finds that the summary does not hold `before` where expected.
    const bool followed = change && m_summary.apply(change->before ? &*change->before : nullptr,
                                                    change->after ? &*change->after : nullptr, change->index);
    if (!followed) {
        rebuild();
        return;
    }
    // The revision moves forward only after a successful apply.
    m_revision = revision;
    m_rows.updateRows(m_summary.rows, shownCount());
    listChanged();
}

void TaxesModel::listChanged()
{
    const double scale = m_summary.barScale();
    QList<WriteOffRow> writeOffs;
    writeOffs.reserve(m_summary.writeOffs.size());
    for (const TaxSummary::WriteOff &w : std::as_const(m_summary.writeOffs))
        writeOffs.append(WriteOffRow{w.category, wholeDollars(w.amount), w.amount / scale});
    m_writeOffs = std::move(writeOffs);
    refreshFigures();
    emit changed();
}

qsizetype TaxesModel::shownCount() const
{
    // With the default preview of 8, a list of 20 rows shows 8 until Show all is chosen, and a
    // list of 5 shows 5 either way.
    return m_showAll ? m_summary.rows.size() : std::min(m_previewCount, m_summary.rows.size());
}

QString TaxesModel::expandText() const
{
    return m_showAll ? QStringLiteral("Show less")
                     : QStringLiteral("Show all ") + count() + QStringLiteral(" transactions");
}

void TaxesModel::toggleShowAll()
{
    m_showAll = !m_showAll;
    // Going from 8 to 20 shown rows, updateRows finds 8 alike at the head and inserts rows 8 to 19
    // instead of resetting the whole list.
    m_rows.updateRows(m_summary.rows, shownCount());
    emit changed();
}

} // namespace kestova
