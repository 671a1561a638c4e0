/*
 * Places the shown items of an ArrangedLayout in rows of equal-width columns, with the column
 * count derived from the width. heightForWidth and arrange walk the rows the same way, so the
 * height reported for a width is the height arrange fills. sizeHint and minimumSize assume a
 * single column.
 */
#include "kestova/components/AdaptiveGrid.h"

#include <QWidget>

#include <algorithm>

namespace kestova {

namespace {

// Splits what is left after the gaps evenly and floors the result. For example, width 500 with 3
// columns and gap 10 gives (500 - 20) / 3 = 160. The result is never below 1 pixel.
int columnWidth(int width, int columns, int gap)
{
    return std::max(1, (width - (columns - 1) * gap) / columns);
}

} // namespace

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget *parent)
    : ArrangedLayout(parent), m_minimumColumnWidth(std::max(1, minimumColumnWidth)),
      m_gap(std::max(0, spacing))
{
}

void AdaptiveGrid::clear()
{
    while (QLayoutItem *item = takeAt(0)) {
        // A spacer item has no widget, and deleting the null pointer does nothing, so such items
        // are only removed.
        delete item->widget();
        delete item;
    }
}

int AdaptiveGrid::columnCount(int width) const
{
    // Credits one extra gap because the last column has none. For example, width 500, minimum 150
    // and gap 10 give 510 / 160 = 3 columns.
    return std::max(1, (width + m_gap) / (m_minimumColumnWidth + m_gap));
}

int AdaptiveGrid::heightForWidth(int width) const
{
    const QList<QLayoutItem *> shown = shownItems();
    const int columns = columnCount(width);
    const int cellWidth = columnWidth(width, columns, m_gap);
    int total = 0;
    for (qsizetype start = 0; start < shown.size(); start += columns) {
        int row = 0;
        for (qsizetype i = start; i < std::min(shown.size(), start + columns); ++i)
            row = std::max(row, preferredHeight(shown[i], cellWidth));
        // The gap goes between rows only, never above the first row.
        total += row + (start > 0 ? m_gap : 0);
    }
    return total;
}

QSize AdaptiveGrid::sizeHint() const
{
    return QSize(m_minimumColumnWidth, heightForWidth(m_minimumColumnWidth));
}

QSize AdaptiveGrid::minimumSize() const
{
    return QSize(m_minimumColumnWidth, 0);
}

void AdaptiveGrid::arrange(const QRect &rect)
{
    const QList<QLayoutItem *> shown = shownItems();
    const int columns = columnCount(rect.width());
    const int cellWidth = columnWidth(rect.width(), columns, m_gap);
    int y = rect.top();
    for (qsizetype start = 0; start < shown.size(); start += columns) {
        const qsizetype end = std::min(shown.size(), start + columns);
        int row = 0;
        for (qsizetype i = start; i < end; ++i)
            row = std::max(row, preferredHeight(shown[i], cellWidth));
        for (qsizetype i = start; i < end; ++i) {
            const int column = int(i - start);
            const QRect cell(rect.left() + column * (cellWidth + m_gap), y, cellWidth, row);
            // A widget of fixed height would be centred in a taller cell and
            // stand out of line with its row; every cell takes the row's height.
            if (QWidget *widget = shown[i]->widget())
                widget->setGeometry(cell);
            else
                shown[i]->setGeometry(cell);
        }
        y += row + m_gap;
    }
}

} // namespace kestova
