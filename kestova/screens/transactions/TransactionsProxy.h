#pragma once

#include <QAbstractProxyModel>

#include <vector>

namespace kestova {

// The listed transactions in display order over the table of the whole
// ledger: a plain mapping of rows, computed by TransactionListIndex and set
// whole (a change of the ledger, the filter, the query or the order resets it).
class TransactionsProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TransactionsProxy(QObject *parent = nullptr);

    // Source rows in display order.
    void setRows(std::vector<int> rows);
    const std::vector<int> &rows() const { return m_rows; }

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;

private:
    std::vector<int> m_rows;
    // Source row to display row; built when first asked.
    mutable std::vector<int> m_fromSource;
};

// One page of another model's rows: a window of `pageSize` rows from `start`.
// Follows the resets of the model it shows.
class TransactionsPage : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TransactionsPage(int pageSize, QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;
    // The first row shown.
    void setStart(int start);
    int start() const { return m_start; }

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;

private:
    int m_pageSize;
    int m_start = 0;
};

} // namespace kestova
