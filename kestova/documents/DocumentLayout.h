#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <functional>

class QPainter;

namespace kestova {

// One horizontal band of a document: its height at the layout's width and how
// to paint it. Rows are the units a printed document breaks between.
struct DocumentRow {
    qreal height = 0;
    // Paints the row into `rect` (document points; the rect spans the column
    // inside the page inset). Must only read values it captured, so a layout
    // can be painted on any thread.
    std::function<void(QPainter &painter, const QRectF &rect)> paint;
    // Keeps the row on the same sheet as the row after it (a section title
    // with its first row).
    bool keepWithNext = false;
    // The texts the row shows, in reading order (for tests and checks).
    QStringList texts;
};

// A document laid out at one width as a column of rows inside an inset, on a
// background. The on-screen preview, the one-page PDF and the printed sheets
// all paint this one layout, so they cannot disagree. Reports build one
// today; any other document (an invoice page) builds its own rows the same way.
struct DocumentLayout {
    qreal width = 0; // the page, inset included
    qreal inset = 0; // on every side
    QColor background = Qt::white;
    QList<DocumentRow> rows;

    qreal columnWidth() const { return width - 2 * inset; }
    // The rows plus the inset above and below.
    qreal height() const;
    QSizeF size() const { return {width, height()}; }
    // Where row `index` starts, from the page's top edge.
    qreal rowTop(qsizetype index) const;

    // Paints the background and every row that meets `area` (the whole page by
    // default), in page points with the page's top-left corner at (0, 0).
    void paint(QPainter &painter, const QRectF &area = {}) const;
};

} // namespace kestova
