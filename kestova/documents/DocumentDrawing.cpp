#include "kestova/documents/DocumentDrawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace kestova::DocumentDrawing {

QFont documentFont(QFont font)
{
    // Scripts that cannot be written without shaping (Arabic, the Indic
    // scripts) are still shaped; Latin, Greek and Cyrillic text is not.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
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

} // namespace kestova::DocumentDrawing
