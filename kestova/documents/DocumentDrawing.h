#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace kestova {

// Text measuring and drawing the report and the invoice page share.
namespace DocumentDrawing {

// The tallest a brand's logo is drawn, in points.
constexpr qreal maxLogoHeight = 56;

qreal lineHeight(const QFont &font);
qreal advance(const QFont &font, const QString &text);
void drawText(QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color,
              const QString &text);

} // namespace DocumentDrawing

} // namespace kestova
