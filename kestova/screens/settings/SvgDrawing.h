#pragma once

#include <QByteArray>
#include <QImage>

namespace kestova {

// The drawing module's (kestova-svg.so, which links Qt SVG) one entry point:
// draws the SVG `data` scaled so its longer side is `maxPixelSize` pixels
// into `out`; false when it does not render or has no size.
using DrawSvg = bool (*)(const QByteArray *data, int maxPixelSize, QImage *out);
inline constexpr const char *svgModuleName = "svg";
inline constexpr const char *drawSvgSymbol = "kestova_draw_svg";

} // namespace kestova
