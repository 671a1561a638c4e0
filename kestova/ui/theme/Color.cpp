/*
 * Converts colours between hex text, gamma-encoded sRGB components, QColor and Oklab, and blends
 * colours in Oklab. rgbComponents is the single parser behind the hex helpers, the black and white
 * constants and categoryColor. Mixing converts both colours to Oklab, interpolates each coordinate
 * linearly and converts back, clipping each channel.
 */
#include "kestova/ui/theme/Color.h"

#include <cmath>

namespace kestova {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    // Callers check isHexDigit first, so only A to F reach this line.
    return c.unicode() - u'A' + 10;
}

bool isBlank(QChar c)
{
    // Spaces and tabs only: line breaks are not trimmed.
    return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space;
}

double linearise(double c)
{
    // The sRGB transfer curve, from encoded values to linear light; encode below is its inverse.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double encode(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double clamp01(double v)
{
    // Written as !(v > 0) so that NaN, as well as negatives, becomes 0.
    if (!(v > 0))
        return 0;
    return v > 1 ? 1 : v;
}

} // namespace

Rgb rgbComponents(const QString &hex)
{
    qsizetype begin = 0;
    qsizetype end = hex.size();
    // Trims blanks at both ends before the '#' check, so " #abc " still counts as short form.
    while (begin < end && isBlank(hex[begin]))
        ++begin;
    while (end > begin && isBlank(hex[end - 1]))
        --end;
    QString text = hex.mid(begin, end - begin);
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    // Only exactly three characters count as short form. "#abc" becomes "aabbcc", so red is 0xaa =
    // 170 and 170/255 ≈ 0.667.
    if (text.size() == 3) {
        QString doubled;
        for (QChar c : text)
            doubled += QString(2, c);
        text = doubled;
    }

    // A hexadecimal scan: leading white space, an optional 0x, then digits
    // up to the first non-digit. Only the low 24 bits are kept, so overflow
    // beyond them does not matter.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // The 0x prefix is skipped only when a hex digit follows it. "0x" alone reads the 0, stops at
    // x and gives black.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        isHexDigit(text[i + 2]))
        i += 2;
    quint64 value = 0;
    // Reading stops at the first non-digit, so "12zz" reads as 0x12. Text with no leading digits
    // leaves value 0, which is black.
    for (; i < text.size() && isHexDigit(text[i]); ++i)
        value = (value << 4) | quint64(hexValue(text[i]));

    Rgb rgb;
    // Seven or more digits keep only the last six: "1234567" gives 0x234567.
    rgb.red = double((value >> 16) & 0xff) / 255.0;
    rgb.green = double((value >> 8) & 0xff) / 255.0;
    rgb.blue = double(value & 0xff) / 255.0;
    return rgb;
}

QColor colorFromRgb(const Rgb &rgb)
{
    // Always opaque; the components pass through float, so they lose some precision.
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), 1.0f);
}

QColor colorFromHex(const QString &hex)
{
    return colorFromRgb(rgbComponents(hex));
}

QColor colorFromHex(const char *hex)
{
    return colorFromHex(QString::fromLatin1(hex));
}

QColor withAlpha(QColor color, qreal alpha)
{
    // color is a by-value copy, so the caller's colour keeps its alpha.
    color.setAlphaF(float(alpha));
    return color;
}

Oklab oklabFromSRGB(double r, double g, double b)
{
    const double lr = linearise(r);
    const double lg = linearise(g);
    const double lb = linearise(b);
    // Mixes the linear channels, takes cube roots and mixes again; srgbFromOklab undoes these
    // steps in reverse order.
    const double l = std::cbrt(0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb);
    const double m = std::cbrt(0.2119034982 * lr + 0.6806995451 * lg + 0.1073969566 * lb);
    const double s = std::cbrt(0.0883024619 * lr + 0.2817188376 * lg + 0.6299787005 * lb);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Rgb srgbFromOklab(double L, double a, double b)
{
    const double l_ = L + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = L - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = L - 0.0894841775 * a - 1.2914855480 * b;
    // Cubing reverses the cube roots taken in oklabFromSRGB.
    const double l = l_ * l_ * l_;
    const double m = m_ * m_ * m_;
    const double s = s_ * s_ * s_;
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double bl = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    // Out-of-gamut channels can fall below 0 or above 1. encode keeps negatives negative through
    // its linear branch, and clamp01 then clips each channel to 0...1.
    return {clamp01(encode(r)), clamp01(encode(g)), clamp01(encode(bl))};
}

Rgb mixOklabComponents(const Rgb &a, const Rgb &b, double amount)
{
    const Oklab x = oklabFromSRGB(a.red, a.green, a.blue);
    const Oklab y = oklabFromSRGB(b.red, b.green, b.blue);
    // amount is not clamped. 0 gives a, 1 gives b and 0.5 the Oklab midpoint; values outside 0...1
    // extrapolate and are then clipped.
    const double keep = 1.0 - amount;
    return srgbFromOklab(keep * x.L + amount * y.L, keep * x.a + amount * y.a, keep * x.b + amount * y.b);
}

QColor mixOklab(const Rgb &a, const Rgb &b, double amount)
{
    return colorFromRgb(mixOklabComponents(a, b, amount));
}

const Rgb &blackComponents()
{
    // Built once, on the first call; the returned reference stays valid for the rest of the
    // program.
    static const Rgb black = rgbComponents(QStringLiteral("#000000"));
    return black;
}

const Rgb &whiteComponents()
{
    static const Rgb white = rgbComponents(QStringLiteral("#ffffff"));
    return white;
}

QColor categoryColor(const QString &category)
{
    struct Row {
        const char16_t *name;
        const char16_t *hex;
    };
    static constexpr Row rows[] = {
        {u"Payroll", u"#7d6f9e"},     {u"SaaS & Software", u"#1f6f5c"}, {u"Cloud & Infra", u"#79808c"},
        {u"Contractors", u"#c2a14d"}, {u"Office", u"#3f8f86"},          {u"Marketing", u"#b27049"},
        {u"Hardware", u"#b9714e"},    {u"Travel", u"#9a8f76"},          {u"Revenue", u"#1f6f5c"},
        {u"Other", u"#cabfa6"},
    };
    // Linear, exact and case-sensitive match, so "payroll" falls through to the grey. Two names
    // share one hex value.
    for (const Row &row : rows) {
        if (category == QStringView(row.name))
            return colorFromHex(QString::fromUtf16(row.hex));
    }
    return colorFromHex(QStringLiteral("#9aa0ab"));
}

} // namespace kestova
