/*
 * Two flat proxy layers with the source's columns. TransactionsProxy maps each of its rows to the
 * source row stored at that position, and setRows is the only thing that resets it.
 * TransactionsPage shows up to pageSize rows of its source starting at m_start. It repeats its
 * source's resets, so a setRows below resets the page too.
 */
#include "kestova/screens/transactions/TransactionsProxy.h"

#include <algorithm>

namespace kestova {

TransactionsProxy::TransactionsProxy(QObject *parent) : QAbstractProxyModel(parent) {}

void TransactionsProxy::setRows(std::vector<int> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The reverse map is cleared and rebuilt on the next mapFromSource, so it always matches the
    // current rows.
    m_fromSource.clear();
    endResetModel();
}

QModelIndex TransactionsProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source || !proxyIndex.isValid() || proxyIndex.row() >= int(m_rows.size()))
        return {};
    const int row = m_rows[size_t(proxyIndex.row())];
    // A stored row number at or past the source's row count maps to no index.
    if (row >= source->rowCount())
        return {};
    return source->index(row, proxyIndex.column());
}

QModelIndex TransactionsProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || !sourceModel())
        return {};
    // Built lazily once per setRows, sized to the source's rows, with -1 for rows that are not
    // listed. Rows {4, 1} over 5 source rows give {-1, 1, -1, -1, 0}. With no listed rows it stays
    // empty and every lookup fails.
    if (m_fromSource.empty() && !m_rows.empty()) {
        m_fromSource.assign(size_t(sourceModel()->rowCount()), -1);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (size_t(m_rows[i]) < m_fromSource.size())
                m_fromSource[size_t(m_rows[i])] = int(i);
        }
    }
    if (size_t(sourceIndex.row()) >= m_fromSource.size() || m_fromSource[size_t(sourceIndex.row())] < 0)
        return {};
    return index(m_fromSource[size_t(sourceIndex.row())], sourceIndex.column());
}

QModelIndex TransactionsProxy::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

int TransactionsProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TransactionsProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

TransactionsPage::TransactionsPage(int pageSize, QObject *parent)
    : QAbstractProxyModel(parent), m_pageSize(pageSize)
{
}

void TransactionsPage::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // Repeats the source's reset, keeping the page's rows valid while the listed rows are
        // replaced.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    }
    endResetModel();
}

void TransactionsPage::setStart(int start)
{
    if (start == m_start)
        return;
    beginResetModel();
    // A negative start becomes 0.
    m_start = std::max(0, start);
    endResetModel();
}

QModelIndex TransactionsPage::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!sourceModel() || !proxyIndex.isValid())
        return {};
    // No end check here; index() has already bounded the row to rowCount().
    return sourceModel()->index(m_start + proxyIndex.row(), proxyIndex.column());
}

QModelIndex TransactionsPage::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int row = sourceIndex.row() - m_start;
    if (row < 0 || row >= rowCount())
        return {};
    return index(row, sourceIndex.column());
}

QModelIndex TransactionsPage::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

int TransactionsPage::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    // Rows left after the start, clamped to 0 through the page size: 60 rows from start 50 give
    // 10, and from start 75 give 0.
    return std::clamp(sourceModel()->rowCount() - m_start, 0, m_pageSize);
}

int TransactionsPage::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

} // namespace kestova
