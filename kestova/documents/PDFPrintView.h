#pragma once

#include "kestova/documents/DocumentLayout.h"

#include <QList>
#include <QSizeF>

#include <optional>

class QPagedPaintDevice;

namespace kestova {

// Prints a one-page document on as many sheets of paper as it needs: the page
// is scaled to the printable width and cut into sheets, breaking only between
// rows (a row marked keep-with-next stays with the one after it). Only a
// single row taller than a whole sheet is cut, at the sheet's edge. Reports
// and invoices print through it alike.
//
//     if (auto view = PDFPrintView::forDevice(layout, printer))
//         view->print(printer);
//     else
//         showToast(paperTooSmall);
class PDFPrintView {
public:
    static constexpr qreal margin = 54; // points, on every side

    // One sheet: the band of the document it shows, in document points.
    struct Sheet {
        qreal top = 0;
        qreal bottom = 0;
    };

    // Paginates for a printable area (points); none when the area or the
    // document has no size.
    static std::optional<PDFPrintView> make(DocumentLayout layout, QSizeF printable);
    // Gives `device` the 54-point margins and paginates for its paper; none
    // when the paper is no larger than its margins.
    static std::optional<PDFPrintView> forDevice(DocumentLayout layout, QPagedPaintDevice &device);

    // printable width ÷ document width.
    qreal contentScale() const { return m_scale; }
    qreal printableHeight() const { return m_printable.height(); }
    int pageCount() const { return int(m_sheets.size()); }
    const QList<Sheet> &sheets() const { return m_sheets; }

    // Paints every sheet onto `device`, starting a new page between them;
    // false when the painter could not start or end cleanly.
    bool print(QPagedPaintDevice &device) const;

private:
    PDFPrintView(DocumentLayout layout, QSizeF printable);
    void paginate();

    DocumentLayout m_layout;
    QSizeF m_printable;
    qreal m_scale = 1;
    QList<Sheet> m_sheets;
};

} // namespace kestova
