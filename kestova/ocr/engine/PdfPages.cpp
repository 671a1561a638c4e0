/*
 * Reads a receipt PDF's text layer and draws its pages as images for recognition. readTextLayer
 * checks the file with BoundedFile, loads it, and joins the text of each non-empty page up to
 * VisionOCRService's page and length limits. pageText passes a page's text through unless most of
 * its lines are single characters; then rebuildFromCharacters regroups the glyphs by their boxes.
 * renderPage(path) applies the same file check and load, then hands the document to
 * renderPage(document). That overload draws the page onto white at 2 pixels per point, scaled down
 * to fit the render bounds.
 */
#include "kestova/ocr/engine/PdfPages.h"

#include "kestova/ocr/VisionOCRService.h"
#include "kestova/services/BoundedFile.h"

#include <QList>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// CRLF is replaced first; replacing lone CR first would turn each CRLF into two breaks.
QString normaliseLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Some writers (Qt's own among them) place every glyph on its own, and the PDF
// engine then reports every character as a line of its own. Such a page's
// text is rebuilt from the characters' boxes: characters are gathered into
// lines by their vertical overlap, ordered left to right, and joined directly,
// by a space where the gap is clearly wider than between letters, or by three
// spaces where it spans columns.
constexpr qsizetype maxRebuiltCharacters = 4000;

bool looksCharacterPerLine(const QStringList &lines)
{
    qsizetype nonEmpty = 0;
    qsizetype single = 0;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        ++nonEmpty;
        if (t.size() == 1)
            ++single;
    }
    // At least four non-empty lines, and more than half of them one character long; for example, 5
    // non-empty lines with 3 single characters gives 6 > 5.
    return nonEmpty >= 4 && single * 2 > nonEmpty;
}

QString rebuildFromCharacters(QPdfDocument &document, int page, const QString &raw)
{
    struct Glyph {
        QString text;
        QRectF box; // points, y growing downwards
    };
    QList<Glyph> glyphs;
    // Indices into raw are passed straight to getSelectionAtIndex, so raw must be the engine's
    // unnormalised text, not the normalised copy.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i].isSpace())
            continue;
        const QPdfSelection one = document.getSelectionAtIndex(page, int(i), 1);
        const QRectF box = one.boundingRectangle();
        if (one.text().trimmed().isEmpty() || !box.isValid())
            continue;
        glyphs.append(Glyph{one.text().trimmed(), box});
    }
    // Stable, so glyphs with equal centres keep their text order.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph &a, const Glyph &b) { return a.box.center().y() < b.box.center().y(); });
    QList<QList<Glyph>> lines;
    double top = 0;
    double bottom = 0;
    for (const Glyph &g : glyphs) {
        if (!lines.isEmpty()) {
            // Overlap with the line's running span: for a line at 100–110 and a glyph at 104–114,
            // the overlap is 6, which exceeds half of min(10, 10) = 5, so the glyph joins and the
            // span grows to 100–114.
            const double overlap = std::min(bottom, g.box.bottom()) - std::max(top, g.box.top());
            if (overlap > 0.5 * std::min(g.box.height(), bottom - top)) {
                lines.back().append(g);
                top = std::min(top, g.box.top());
                bottom = std::max(bottom, g.box.bottom());
                continue;
            }
        }
        lines.append(QList<Glyph>{g});
        top = g.box.top();
        bottom = g.box.bottom();
    }
    QStringList out;
    for (QList<Glyph> &line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const Glyph &a, const Glyph &b) { return a.box.left() < b.box.left(); });
        QList<double> gaps;
        double height = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            height = std::max(height, line[i].box.height());
            if (i > 0)
                gaps.append(line[i].box.left() - line[i - 1].box.right());
        }
        QList<double> sortedGaps = gaps;
        std::sort(sortedGaps.begin(), sortedGaps.end());
        // The median of the sorted gaps (the upper middle for an even count), floored at zero for
        // touching glyphs; a one-glyph line has no gaps and gives 0.
        const double typical = sortedGaps.isEmpty() ? 0.0 : std::max(0.0, sortedGaps[sortedGaps.size() / 2]);
        // For a typical gap of 1 and a height of 10, a gap over 2.5 becomes a space and one over
        // 20 becomes three spaces.
        const double spaceGap = std::max(2.5 * typical, 0.25 * height);
        const double columnGap = 2.0 * height;
        QString text = line.first().text;
        for (qsizetype i = 1; i < line.size(); ++i) {
            const double gap = gaps[i - 1];
            if (gap > columnGap)
                text += QLatin1String("   ");
            else if (gap > spaceGap)
                text += u' ';
            text += line[i].text;
        }
        out.append(text);
    }
    return out.join(u'\n');
}

QString pageText(QPdfDocument &document, int page)
{
    const QString raw = document.getAllText(page).text();
    const QString text = normaliseLineBreaks(raw);
    // A blank page gives an empty string, which readTextLayer skips without adding a separator.
    if (text.trimmed().isEmpty())
        return QString();
    // The size limit is tested on raw before splitting, and it bounds the per-character selection
    // queries made by the rebuild.
    if (raw.size() <= maxRebuiltCharacters && looksCharacterPerLine(text.split(u'\n')))
        return rebuildFromCharacters(document, page, raw);
    return text;
}

} // namespace

std::optional<QImage> PdfPages::renderPage(QPdfDocument &document, int page)
{
    if (page < 0 || page >= document.pageCount())
        return std::nullopt;
    const QSizeF points = document.pagePointSize(page);
    double w = points.width() * 2.0;
    double h = points.height() * 2.0;
    // Catches zero, negative or non-finite page sizes before they reach the scale arithmetic.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1.0 || h < 1.0)
        return std::nullopt;
    // A huge page is drawn smaller, keeping its shape, rather than refused.
    double scale = std::sqrt(double(VisionOCRService::maxRenderPixels) / (w * h));
    // The square root keeps the aspect ratio; a page of four times maxRenderPixels gets scale 0.5.
    // The 1.0 ceiling means a page is never enlarged.
    scale = std::min({1.0, scale, VisionOCRService::maxRenderSide / w, VisionOCRService::maxRenderSide / h});
    const int width = int(std::trunc(w * scale));
    const int height = int(std::trunc(h * scale));
    if (width < 1 || height < 1)
        return std::nullopt;

    const QImage drawn = document.render(page, QSize(width, height));
    if (drawn.isNull())
        return std::nullopt;
    QImage sheet(width, height, QImage::Format_RGB32);
    if (sheet.isNull())
        return std::nullopt;
    // The page is drawn with transparent paper; receipts are read on white.
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.drawImage(QRect(0, 0, width, height), drawn);
    }
    // 144 pixels per inch at full size.
    const int dotsPerMeter = std::max(1, int(std::lround(5669.0 * width / w)));
    sheet.setDotsPerMeterX(dotsPerMeter);
    sheet.setDotsPerMeterY(dotsPerMeter);
    return sheet;
}

std::optional<QImage> PdfPages::renderPage(const QString &path, int page)
{
    // The PDF engine never opens a file that BoundedFile refuses.
    if (!BoundedFile::check(path, BoundedFile::Kind::Receipt).ok())
        return std::nullopt;
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return std::nullopt;
    return renderPage(document, page);
}

PdfPages::TextLayer PdfPages::readTextLayer(const QString &path)
{
    TextLayer layer;
    if (path.isEmpty() || !BoundedFile::check(path, BoundedFile::Kind::Receipt).ok())
        return layer;
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return layer;
    layer.opened = true;
    // Clamped so a failed count is reported as zero pages, never a negative number.
    layer.pageCount = std::max(document.pageCount(), 0);
    QString joined;
    const int pages = std::min(layer.pageCount, VisionOCRService::maxTextLayerPages);
    // The length check runs before each page is added, so the last page can push joined past the
    // limit; the cut below trims the excess.
    for (int page = 0; page < pages && joined.size() < VisionOCRService::maxTextLayerCharacters; ++page) {
        const QString text = pageText(document, page);
        if (text.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += u'\n';
        joined += text;
    }
    if (joined.size() > VisionOCRService::maxTextLayerCharacters) {
        joined.truncate(VisionOCRService::maxTextLayerCharacters);
        // Never end on half a surrogate pair.
        if (joined.back().isHighSurrogate())
            joined.chop(1);
    }
    // Trimming comes after the cut, so the result may be slightly shorter than the limit.
    layer.text = joined.trimmed();
    return layer;
}

} // namespace kestova
