#include "kestova/screens/planning/TaxesModel.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/store/DataStore.h"

#include <cmath>

namespace kestova {

TaxRowsModel::TaxRowsModel(QObject *parent) : QAbstractListModel(parent) {}

void TaxRowsModel::setRows(QList<TaxSummary::Row> rows, qsizetype shown)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_shown = std::min(shown, m_rows.size());
    endResetModel();
}

void TaxRowsModel::setShown(qsizetype shown)
{
    shown = std::min(shown, m_rows.size());
    if (shown == m_shown)
        return;
    if (shown > m_shown) {
        beginInsertRows(QModelIndex(), int(m_shown), int(shown - 1));
        m_shown = shown;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), int(shown), int(m_shown - 1));
        m_shown = shown;
        endRemoveRows();
    }
}

int TaxRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown);
}

QVariant TaxRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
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
        return wholeDollars(-row.amount);
    default:
        return {};
    }
}

QHash<int, QByteArray> TaxRowsModel::roleNames() const
{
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
    connect(&store, &DataStore::transactionsChanged, this, &TaxesModel::rebuild);
    connect(&store, &DataStore::selectedMonthChanged, this, [this] {
        refreshFigures();
        emit changed();
    });
    rebuild();
}

QString TaxesModel::setAsideText(double quarterProfit)
{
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
    const double scale = m_summary.barScale();
    QList<WriteOffRow> writeOffs;
    writeOffs.reserve(m_summary.writeOffs.size());
    for (const TaxSummary::WriteOff &w : std::as_const(m_summary.writeOffs))
        writeOffs.append(WriteOffRow{w.category, wholeDollars(w.amount), w.amount / scale});
    m_writeOffs = std::move(writeOffs);
    m_rows.setRows(m_summary.rows, shownCount());
    refreshFigures();
    emit changed();
}

qsizetype TaxesModel::shownCount() const
{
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
    m_rows.setShown(shownCount());
    emit changed();
}

} // namespace kestova
