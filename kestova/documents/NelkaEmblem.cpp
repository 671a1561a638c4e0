/*
 * Draws the emblem antialiased with no outline: eight petal discs every 45 degrees, the first
 * straight up, on a ring of radius 0.33 of the width, then a centre disc over them.
 */
#include "kestova/documents/NelkaEmblem.h"

#include <QPainter>

#include <cmath>

namespace kestova {

void paintNelkaEmblem(QPainter &painter, const QRectF &bounds, const QColor &petalColor,
                      const QColor &centerColor)
{
    const qreal w = bounds.width();
    const qreal cx = bounds.left() + w * 0.5;
    const qreal cy = bounds.top() + bounds.height() * 0.5;
    const qreal r = w * 0.33;
    const qreal p = w * 0.115;
    const qreal c = w * 0.16;
    // Saved and restored so the caller's pen, brush and hints come back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(petalColor);
    for (int k = 0; k < 8; ++k) {
        const qreal theta = (k * 45.0 - 90.0) * M_PI / 180.0;
        painter.drawEllipse(QRectF(cx + r * std::cos(theta) - p, cy + r * std::sin(theta) - p, 2 * p, 2 * p));
    }
    painter.setBrush(centerColor);
    painter.drawEllipse(QRectF(cx - c, cy - c, 2 * c, 2 * c));
    painter.restore();
}

} // namespace kestova
