#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kestova {

// Nelka's emblem, eight round petals around a centre disc, drawn into the
// square `bounds`. The logo widget and the documents both draw it from here.
void paintNelkaEmblem(QPainter &painter, const QRectF &bounds, const QColor &petalColor,
                      const QColor &centerColor);

} // namespace kestova
