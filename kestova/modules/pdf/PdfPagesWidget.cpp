// The PDF module: a receipt PDF's pages on screen through Qt Pdf and its
// widgets, which (with Qt Network and what it stands on) are loaded only
// when a PDF is first previewed.
#include "kestova/components/PdfPagesView.h"

#include <QPdfDocument>
#include <QPdfView>

#include <algorithm>

namespace kestova {
namespace {

class PdfPagesWidget final : public QPdfView, public PdfPagesView {
public:
    explicit PdfPagesWidget(QWidget *parent) : QPdfView(parent), m_document(new QPdfDocument(this))
    {
        setDocument(m_document);
        setPageMode(QPdfView::PageMode::MultiPage);
        setZoomMode(QPdfView::ZoomMode::FitToWidth);
        setFrameShape(QFrame::NoFrame);
    }

    QWidget *widget() override { return this; }

    int load(const QString &path) override
    {
        m_document->close();
        if (m_document->load(path) != QPdfDocument::Error::None)
            return 0;
        return std::max(m_document->pageCount(), 0);
    }

    void close() override { m_document->close(); }

private:
    QPdfDocument *m_document;
};

} // namespace
} // namespace kestova

extern "C" __attribute__((visibility("default"))) kestova::PdfPagesView *
kestova_make_pdf_pages_view(QWidget *parent)
{
    return new kestova::PdfPagesWidget(parent);
}
