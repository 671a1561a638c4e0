/*
 * Helpers that build a page and its rows, and that measure and draw text. Every text helper passes
 * its font through documentFont, so a size measured for layout matches the text drawn. The row and
 * band builders store painters that run later, with the row's rectangle.
 */
#include "kestova/documents/DocumentDrawing.h"

#include "kestova/ui/theme/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestova::DocumentDrawing {

DocumentLayout page(qreal width, qreal inset)
{
    DocumentLayout page;
    page.width = width;
    page.inset = inset;
    // Pages start white; the other fields keep their defaults.
    page.background = Qt::white;
    return page;
}

DocumentRow row(qreal height, RowPainter paint, QStringList texts)
{
    DocumentRow r;
    r.height = height;
    r.paint = std::move(paint);
    r.texts = std::move(texts);
    return r;
}

DocumentRow band(qreal thickness, const QColor &color, qreal spaceBelow)
{
    // The row's height includes the space below, but only the top thickness is filled. Thickness
    // and colour are captured by value, so the painter can run after this call returns.
    return row(thickness + spaceBelow, [thickness, color](QPainter &painter, const QRectF &rect) {
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), thickness), color);
    });
}

QFont documentFont(QFont font)
{
    // Scripts that cannot be written without shaping (Arabic, the Indic
    // scripts) are still shaped; Latin, Greek and Cyrillic text is not.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QFont logoNameFont(const QString &family, double size)
{
    // A size from a restored ledger can be anything; a glyph taller than a
    // page is of no use and would not fit a font's pixel size.
    const qreal points = size > 0 && std::isfinite(size) ? std::min<double>(size, 96) : 18;
    // "System" uses the app's text font sized in points; any other family is sized in pixels.
    if (family == QStringLiteral("System"))
        return Fonts::text(points, QFont::Bold);
    QFont font(family);
    // Rounding can reach 0, for example at 0.3, so the pixel size is held at 1 or more.
    font.setPixelSize(std::max(1, qRound(points)));
    font.setBold(true);
    return font;
}

qreal lineHeight(const QFont &font)
{
    return QFontMetricsF(documentFont(font)).height();
}

qreal advance(const QFont &font, const QString &text)
{
    return QFontMetricsF(documentFont(font)).horizontalAdvance(text);
}

qreal wrappedHeight(const QFont &font, const QString &text, qreal width, int flags)
{
    return QFontMetricsF(documentFont(font))
        .boundingRect(QRectF(0, 0, std::max<qreal>(width, 1), 1e6), flags, text)
        .height();
}

QString elided(const QFont &font, const QString &text, Qt::TextElideMode mode, qreal width)
{
    return QFontMetricsF(documentFont(font)).elidedText(text, mode, width);
}

void drawText(QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color,
              const QString &text)
{
    painter.setFont(documentFont(font));
    painter.setPen(color);
    painter.drawText(rect, flags, text);
}

void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QPainterPath path;
    // Example: a 40×10 rect with radius 8 is rounded 8 across and 5 down.
    path.addRoundedRect(rect, std::min(radius, rect.width() / 2), std::min(radius, rect.height() / 2));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
}

} // namespace kestova::DocumentDrawing
