/*
 * Measures and paints a column of rows stacked below a top inset. Row tops come from summing row
 * heights, and paint() walks the rows in the same order, skipping those outside the requested
 * area.
 */
#include "kestova/documents/DocumentLayout.h"

#include <QPainter>

namespace kestova {

qreal DocumentLayout::height() const
{
    return rowTop(rows.size()) + inset;
}

qreal DocumentLayout::rowTop(qsizetype index) const
{
    qreal top = inset;
    for (qsizetype i = 0; i < index && i < rows.size(); ++i)
        top += rows[i].height;
    return top;
}

void DocumentLayout::paint(QPainter &painter, const QRectF &area) const
{
    const QRectF page(QPointF(0, 0), size());
    const QRectF shown = area.isNull() ? page : area.intersected(page);
    painter.fillRect(shown, background);
    qreal top = inset;
    for (const DocumentRow &row : rows) {
        const QRectF rect(inset, top, columnWidth(), row.height);
        top += row.height;
        // A row that only touches the area at an edge is skipped. A row with no paint function
        // still moves `top` down by its height.
        if (rect.bottom() <= shown.top() || rect.top() >= shown.bottom() || !row.paint)
            continue;
        painter.save();
        row.paint(painter, rect);
        painter.restore();
    }
}

} // namespace kestova
