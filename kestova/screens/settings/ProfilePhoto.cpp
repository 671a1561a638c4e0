/*
 * Reads a chosen photo into an image no larger than maxCropSide and cuts the round avatar from it.
 * decode produces the image that the crop sheet shows. imageRect places it on the square canvas
 * from the user's scale and offset, and crop maps the round window of that canvas onto a 76-pixel
 * output clipped to a circle.
 */
#include "kestova/screens/settings/ProfilePhoto.h"

#include "kestova/ocr/VisionOCRService.h"
#include "kestova/services/BoundedFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestova::ProfilePhoto {

QImage fitForCropping(QImage image)
{
    // For example, 4000 × 3000 becomes 2048 × 1536, and images already within the cap pass through
    // unchanged.
    if (std::max(image.width(), image.height()) > maxCropSide)
        image = image.scaled(maxCropSide, maxCropSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

Decoded decode(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString unreadable = QStringLiteral("\u201C%1\u201D is not a picture Kestova can read.").arg(name);
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::Kind::Image);
    if (!file.ok())
        return {QImage(), file.message};
    if (file.type == BoundedFile::Type::Heic) {
        // HEIC is decoded by path through VisionOCRService at full size and only shrunk
        // afterwards.
        const std::optional<QImage> image = VisionOCRService::decodeImage(path);
        if (!image)
            return {QImage(), unreadable};
        return {fitForCropping(*image), QString()};
    }
    QByteArray bytes = file.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Both an unreadable header and too many pixels give the same message naming the file.
    if (!stored.isValid() || qint64(stored.width()) * stored.height() > VisionOCRService::maxImagePixels)
        return {QImage(), unreadable};
    // Decoded straight at the size cropping uses, never larger.
    if (std::max(stored.width(), stored.height()) > maxCropSide)
        reader.setScaledSize(stored.scaled(maxCropSide, maxCropSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {QImage(), unreadable};
    // The cap is applied again to the image actually read.
    return {fitForCropping(image), QString()};
}

qreal clampScale(qreal scale)
{
    // For example, 10 becomes 8.0 and 0.1 becomes 0.4.
    return std::max(minScale, std::min(maxScale, scale));
}

QRectF imageRect(const QSizeF &imageSize, qreal scale, const QPointF &offset)
{
    if (imageSize.isEmpty())
        return {};
    // The image first covers the whole square. For example, 400 × 200 fills to 720 × 360, and at
    // scale 1 with no offset it lies at x = −180, y = 0.
    const QSizeF filled = imageSize.scaled(QSizeF(canvasSize, canvasSize), Qt::KeepAspectRatioByExpanding);
    const QSizeF shown = filled * scale;
    const QPointF centre(canvasSize / 2 + offset.x(), canvasSize / 2 + offset.y());
    return {centre.x() - shown.width() / 2, centre.y() - shown.height() / 2, shown.width(), shown.height()};
}

QImage crop(const QImage &image, qreal scale, const QPointF &offset)
{
    QImage out(outputSize, outputSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (image.isNull())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, outputSize, outputSize));
    painter.setClipPath(circle);
    // Canvas points to output pixels: the round window fills the output.
    const qreal k = outputSize / cropDiameter;
    // (360 − 220) / 2 = 70, so canvas point (70, 70) lands at the output origin and (290, 290) at
    // (76, 76).
    const qreal window = (canvasSize - cropDiameter) / 2;
    painter.scale(k, k);
    painter.translate(-window, -window);
    painter.drawImage(imageRect(image.size(), scale, offset), image);
    painter.end();
    return out;
}

} // namespace kestova::ProfilePhoto
