#include "kestova/documents/DocumentDrawing.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestova::DocumentDrawing {

qreal lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

qreal advance(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

void drawText(QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color,
              const QString &text)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, flags, text);
}

} // namespace kestova::DocumentDrawing
