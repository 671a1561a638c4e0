#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace kestova {

// Reading a picked profile photo and cutting the round avatar out of it.
namespace ProfilePhoto {

// The longest side a photo keeps for cropping; larger ones are decoded smaller.
inline constexpr int maxCropSide = 2048;

struct Decoded {
    QImage image;  // null when the file was refused
    QString error; // why, naming the file
};
// Reads an image file by its content (never its extension) within the
// bounded reader's size cap and the recognizer's pixel bound, turned upright
// as its metadata says and scaled to at most maxCropSide. Any thread.
Decoded decode(const QString &path);
// `image` scaled down to at most maxCropSide on its longer side.
QImage fitForCropping(QImage image);

// The crop sheet's square canvas, its round window and the stored avatar.
inline constexpr qreal canvasSize = 360;
inline constexpr qreal cropDiameter = 220;
inline constexpr int outputSize = 76;
inline constexpr qreal minScale = 0.4;
inline constexpr qreal maxScale = 8.0;

qreal clampScale(qreal scale);
// Where the photo lies on the canvas: scaled to fill the square (aspect
// kept), then by `scale` about the centre, then moved by `offset`.
QRectF imageRect(const QSizeF &imageSize, qreal scale, const QPointF &offset);
// What shows inside the round window, as a 76 × 76 image transparent
// outside the circle.
QImage crop(const QImage &image, qreal scale, const QPointF &offset);

} // namespace ProfilePhoto

} // namespace kestova
