#pragma once

#include <QColor>
#include <QString>

namespace kestova {

// Gamma-encoded sRGB components, each in 0...1.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

struct Oklab {
    double L = 0;
    double a = 0;
    double b = 0;
};

// Reads "#1e293b", "1e293b", "#abc" (short form), "0x1e293b"; unreadable text is black.
Rgb rgbComponents(const QString &hex);

// The opaque sRGB colour of `hex` (black when unreadable).
QColor colorFromHex(const QString &hex);
QColor colorFromHex(const char *hex);
// `color` with its alpha set to `alpha` (0...1).
QColor withAlpha(QColor color, qreal alpha);
QColor colorFromRgb(const Rgb &rgb);

Oklab oklabFromSRGB(double r, double g, double b);
// Clamped to 0...1 per component; out-of-gamut colours are clipped.
Rgb srgbFromOklab(double L, double a, double b);

// The colour `amount` of the way from `a` to `b`, mixed in Oklab.
Rgb mixOklabComponents(const Rgb &a, const Rgb &b, double amount);
QColor mixOklab(const Rgb &a, const Rgb &b, double amount);

const Rgb &blackComponents();
const Rgb &whiteComponents();

// The colour of a ledger category; unknown names are a neutral grey.
QColor categoryColor(const QString &category);

} // namespace kestova
