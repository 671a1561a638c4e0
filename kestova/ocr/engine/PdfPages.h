#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QPdfDocument;

namespace kestova {

// A receipt PDF's text layer and its pages drawn for recognition, in the
// reader program (kestova-reader) alone: the PDF engine is mapped there and
// never in the application's window process. The bounds are
// VisionOCRService's (maxTextLayerPages, maxRenderPixels…).
class PdfPages {
public:
    PdfPages() = delete;

    struct TextLayer {
        bool opened = false;
        int pageCount = 0;
        QString text; // trimmed; empty when the pages carry no text
    };
    // The text of the first pages, cut at VisionOCRService's length; not
    // opened for a file the bounded reader refuses or the engine cannot load.
    static TextLayer readTextLayer(const QString &path);
    // The page's media box at twice its point size on white, drawn smaller
    // when that would pass VisionOCRService::maxRenderPixels; none for a page
    // that is missing or degenerate.
    static std::optional<QImage> renderPage(const QString &path, int page);
    static std::optional<QImage> renderPage(QPdfDocument &document, int page);
};

} // namespace kestova
