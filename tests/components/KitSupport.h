#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace kestova::test {

// Lays the widget out at `size` and paints it into an image.
inline QImage render(QWidget &widget, QSize size = {})
{
    widget.resize(size.isValid() ? size : widget.sizeHint());
    widget.show();
    QCoreApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// How many opaque pixels in `area` are within `tolerance` of `color`.
inline int countNear(const QImage &image, const QColor &color, int tolerance = 3, QRect area = {})
{
    area = area.isValid() ? (area & image.rect()) : image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && near(c, color, tolerance))
                ++count;
        }
    }
    return count;
}

// Whether more than one colour was painted.
inline bool isBlank(const QImage &image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

} // namespace kestova::test
