#pragma once

#include <QString>

class QWidget;

namespace kestova {

// The pages of one PDF as the PDF module (kestova-pdf.so, which links Qt Pdf
// and its widgets) shows them: one under the other, fitted to the width.
// Plain virtual calls, so the module needs nothing of the program that loads
// it. The view is a widget made by the module and owned by its parent
// widget: it goes with that parent, never through this interface.
class PdfPagesView {
public:
    virtual QWidget *widget() = 0;
    // Shows the PDF at `path` in place of the one shown; its page count, 0
    // (and nothing shown) when the file cannot be opened.
    virtual int load(const QString &path) = 0;
    // Shows nothing and lets go of the file.
    virtual void close() = 0;

protected:
    ~PdfPagesView() = default;
};

// The module's entry point: a new view, a child of `parent`.
using MakePdfPagesView = PdfPagesView *(*)(QWidget *parent);
inline constexpr const char *pdfModuleName = "pdf";
inline constexpr const char *makePdfPagesViewSymbol = "kestova_make_pdf_pages_view";

} // namespace kestova
