#pragma once

#include <QSortFilterProxyModel>
#include <QString>

#include <functional>

namespace kestova {

// The filter and sort in front of a RecordTableModel: a screen's own
// condition on the record (a status chip, a month) and a search text matched
// against every column's shown text. Sorting uses the columns' sort keys.
class RecordFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // Takes the source row; true keeps it.
    using Filter = std::function<bool(int sourceRow)>;

    explicit RecordFilterProxy(QObject *parent = nullptr);

    void setFilter(Filter filter);
    // Case-insensitive, ignoring leading and trailing spaces; empty keeps every row.
    void setSearchText(const QString &text);
    const QString &searchText() const { return m_search; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    Filter m_filter;
    QString m_search;
};

} // namespace kestova
