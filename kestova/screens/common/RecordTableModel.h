#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

namespace kestova {

// Roles every list model of the screens answers beyond Qt's own.
enum RecordRoles : int {
    // What a column sorts by (a number sorts as a number, not as its text).
    SortRole = Qt::UserRole + 1,
    // The record's id, the same in every column.
    IdRole,
    // Roles of one screen's own start here.
    FirstScreenRole = Qt::UserRole + 32,
};

// A table of records for the long lists (transactions, vendors, the import
// queue): one row per record, columns described once. Screens show it through
// a RecordFilterProxy and a QTableView or a delegate, never a widget per row.
template <typename Row> class RecordTableModel : public QAbstractTableModel {
public:
    struct Column {
        QString header;
        // What the cell shows.
        std::function<QVariant(const Row &)> display;
        // What the column sorts by; the shown value when empty.
        std::function<QVariant(const Row &)> sortKey = {};
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };
    using IdOf = std::function<QString(const Row &)>;

    RecordTableModel(QList<Column> columns, IdOf idOf, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_columns(std::move(columns)), m_idOf(std::move(idOf))
    {
    }

    // Replaces every row (a new month, a reload).
    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        reindex();
        endResetModel();
    }

    // Replaces the row with the same id in place, so views keep their
    // selection and scroll position; false when no row has that id.
    bool updateRow(const Row &row)
    {
        const int at = rowOf(m_idOf(row));
        if (at < 0)
            return false;
        m_rows[at] = row;
        emit dataChanged(index(at, 0), index(at, columnCount() - 1));
        return true;
    }

    const Row &row(int at) const { return m_rows.at(at); }
    const QList<Row> &rows() const { return m_rows; }
    // The row of a record id, or -1.
    int rowOf(const QString &id) const { return m_byId.value(id, -1); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Row &record = m_rows.at(index.row());
        const Column &column = m_columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return column.display(record);
        case SortRole:
            return column.sortKey ? column.sortKey(record) : column.display(record);
        case IdRole:
            return m_idOf(record);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.alignment);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_columns.at(section).header;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_columns.at(section).alignment);
        return {};
    }

private:
    void reindex()
    {
        m_byId.clear();
        m_byId.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            m_byId.insert(m_idOf(m_rows.at(i)), i);
    }

    QList<Column> m_columns;
    IdOf m_idOf;
    QList<Row> m_rows;
    QHash<QString, int> m_byId;
};

} // namespace kestova
