#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestova {

// Turning a dropped or chosen picture into the stored business logo: decoded
// by its content within the image bounds, an SVG drawn at 512 pixels on its
// longer side, trimmed of plain margins and kept at most 1024 pixels on its
// longer side, as PNG. Any thread; no state.
namespace LogoImage {

inline constexpr int svgPixelSize = 512;
inline constexpr int maxStoredSide = 1024;
// Larger pictures are decoded straight at this size, never larger.
inline constexpr int maxDecodeSide = 2048;
inline constexpr qint64 maxSvgBytes = qint64(8) * 1024 * 1024;

// The bytes are an SVG drawing (by their text, not a name).
bool isSvg(const QByteArray &bytes);
// The drawing names a file or address outside itself (an image, a style
// sheet, an entity); only its own fragments and inline data are allowed.
bool namesOutsideFiles(const QByteArray &svg);
// The drawing scaled so its longer side is `maxPixelSize` pixels, as PNG;
// none when it does not render or has no size.
// Qt SVG lives in the drawing module (kestova-svg.so), loaded by the first
// drawing.
std::optional<QByteArray> rasterizeSVG(const QByteArray &data, int maxPixelSize);
// Why drawings cannot be read here (the drawing module cannot be loaded), in
// words; empty when they can.
QString svgUnavailableReason();
// PNG bytes of an image; none when it cannot be encoded.
std::optional<QByteArray> pngData(const QImage &image);
// The image cut to its content plus 2 pixels: transparent margins, and
// margins of one opaque colour that three corners share. The input when
// there is nothing to cut or it cannot be read.
QByteArray trimLogoMargins(const QByteArray &png);
QImage trimmed(const QImage &image);

struct Result {
    std::optional<QByteArray> png;
    QString error; // why not, when there is no PNG
};
// The whole road from bytes (a drop's data) or from a file to the stored PNG.
Result fromBytes(const QByteArray &bytes);
Result fromImage(const QImage &image);
Result fromFile(const QString &path);
// Whether the file's content is a picture or a drawing (not its name).
bool offersPicture(const QString &path);
// Of several files (a drop), the first that offers a picture, wherever it
// lies; with none, the first file, which then says why it can't be used.
Result fromFiles(const QStringList &paths);

} // namespace LogoImage

} // namespace kestova
