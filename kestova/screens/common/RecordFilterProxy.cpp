/*
 * Filters and sorts a record table for a screen. A row passes the screen's own predicate first,
 * then the trimmed search text, which must appear in the displayed text of at least one column.
 * Sorting reads SortRole, so numbers order by value.
 */
#include "kestova/screens/common/RecordFilterProxy.h"

#include "kestova/screens/common/RecordTableModel.h"

namespace kestova {

RecordFilterProxy::RecordFilterProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(SortRole);
    // Names sort without regard to case, the same under every locale.
    setSortCaseSensitivity(Qt::CaseInsensitive);
    // A changed record is filtered and sorted again where it stands.
    setDynamicSortFilter(true);
}

void RecordFilterProxy::setFilter(Filter filter)
{
    m_filter = std::move(filter);
    // Always filters again, even for an equal predicate, since std::function values cannot be
    // compared.
    invalidateFilter();
}

void RecordFilterProxy::setSearchText(const QString &text)
{
    const QString search = text.trimmed();
    // An unchanged search skips the refilter; typing " abc " after "abc" changes nothing.
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
}

bool RecordFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_filter && !m_filter(sourceRow))
        return false;
    if (m_search.isEmpty())
        return true;
    const QAbstractItemModel *source = sourceModel();
    // Columns are tried in order and the first match stops the scan; when searching, a source with
    // no columns drops every row.
    for (int column = 0; column < source->columnCount(sourceParent); ++column) {
        const QString shown = source->index(sourceRow, column, sourceParent).data(Qt::DisplayRole).toString();
        if (shown.contains(m_search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace kestova
