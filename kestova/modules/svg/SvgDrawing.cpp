// The drawing module: SVG drawings through Qt SVG, loaded when a drawing is
// first chosen as a logo.
#include "kestova/screens/settings/SvgDrawing.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

extern "C" __attribute__((visibility("default"))) bool kestova_draw_svg(const QByteArray *data,
                                                                        int maxPixelSize, QImage *out)
{
    QSvgRenderer renderer(*data);
    if (!renderer.isValid())
        return false;
    const QSizeF size = renderer.defaultSize();
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // Small drawings are enlarged and large ones reduced alike.
    const qreal scale = std::min(maxPixelSize / size.width(), maxPixelSize / size.height());
    const int width = int(std::round(size.width() * scale));
    const int height = int(std::round(size.height() * scale));
    if (width < 1 || height < 1)
        return false;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    *out = std::move(image);
    return true;
}
