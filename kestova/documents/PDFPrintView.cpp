/*
 * Splits a document layout into sheets and prints them on a paged device. The layout is scaled so
 * its width fills the printable width. paginate() runs once in the constructor and records each
 * sheet as a top and bottom in document points, breaking at row ends where it can and honouring
 * keepWithNext. print() then paints the layout once per sheet, shifted and clipped to that sheet's
 * band.
 */
#include "kestova/documents/PDFPrintView.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace kestova {

namespace {

// Float slack so a document exactly one sheet tall stays on one sheet.
constexpr qreal slack = 1e-6;

} // namespace

PDFPrintView::PDFPrintView(DocumentLayout layout, QSizeF printable)
    : m_layout(std::move(layout)), m_printable(printable), m_scale(printable.width() / m_layout.width)
{
    paginate();
}

std::optional<PDFPrintView> PDFPrintView::make(DocumentLayout layout, QSizeF printable)
{
    // These checks keep the constructor's division by the layout width, and paginate's division by
    // the scale, finite and positive.
    if (!(printable.width() > 0) || !(printable.height() > 0) || !(layout.width > 0))
        return std::nullopt;
    return PDFPrintView(std::move(layout), printable);
}

std::optional<PDFPrintView> PDFPrintView::forDevice(DocumentLayout layout, QPagedPaintDevice &device)
{
    const QSizeF paper = device.pageLayout().fullRect(QPageLayout::Point).size();
    if (paper.width() <= 2 * margin || paper.height() <= 2 * margin)
        return std::nullopt;
    if (!device.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point))
        return std::nullopt;
    return make(std::move(layout), device.pageLayout().paintRect(QPageLayout::Point).size());
}

void PDFPrintView::paginate()
{
    const qreal total = m_layout.height();
    // Capacity in document points: a printable height of 700 at scale 0.5 holds 1400 points of the
    // layout.
    const qreal capacity = m_printable.height() / m_scale;
    const qsizetype count = m_layout.rows.size();
    // Where each row ends; the last one ends with the page's bottom inset.
    QList<qreal> ends;
    qreal y = m_layout.inset;
    for (qsizetype i = 0; i < count; ++i) {
        y += m_layout.rows[i].height;
        ends.append(i + 1 == count ? total : y);
    }

    qreal top = 0;
    // The isEmpty test gives even an empty layout one sheet.
    while (top < total - slack || m_sheets.isEmpty()) {
        if (total - top <= capacity * (1 + slack)) {
            m_sheets.append({top, total});
            break;
        }
        const qreal limit = top + capacity * (1 + slack);
        std::optional<qreal> best;
        std::optional<qreal> anyRowEnd;
        for (qsizetype i = 0; i < count; ++i) {
            if (ends[i] <= top + slack)
                continue;
            if (ends[i] > limit)
                break;
            anyRowEnd = ends[i];
            // A row kept with the next is not a break point, except for the last row.
            if (!m_layout.rows[i].keepWithNext || i + 1 == count)
                best = ends[i];
        }
        // A kept-together run taller than a sheet breaks inside the run; a
        // single row taller than a sheet is cut at the sheet's edge.
        const qreal cut = best.value_or(anyRowEnd.value_or(top + capacity));
        m_sheets.append({top, cut});
        top = cut;
    }
}

bool PDFPrintView::print(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    // Device pixels per document point on paper.
    const qreal factor = device.logicalDpiY() / 72.0 * m_scale;
    for (qsizetype k = 0; k < m_sheets.size(); ++k) {
        if (k > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        const Sheet &sheet = m_sheets[k];
        const QRectF band(0, sheet.top, m_layout.width, sheet.bottom - sheet.top);
        painter.save();
        painter.scale(factor, factor);
        painter.translate(0, -sheet.top);
        painter.setClipRect(band);
        m_layout.paint(painter, band);
        painter.restore();
    }
    return painter.end();
}

} // namespace kestova
