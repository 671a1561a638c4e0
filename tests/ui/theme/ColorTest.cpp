/*
 * These tests check colour parsing and Oklab maths. Hex text goes through rgbComponents into an
 * Rgb of 0…1 doubles. Oklab conversion and mixing work on those doubles, and mixOklab returns a
 * QColor. The tests also pin the fixed Palette colours and the category lookup to exact hex
 * strings. Results are compared as lowercase #rrggbb text built by the local helpers.
 */
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Palette.h"

#include <gtest/gtest.h>

using namespace kestova;

namespace {

// Rounds a 0…1 component to the nearest of 0…255, so 30/255.0 gives back exactly 30.
int byte(double component)
{
    return int(std::lround(component * 255.0));
}

// Each channel becomes two lowercase, zero-padded hex digits, so 10 becomes "0a". Different
// channel doubles that round to the same bytes compare equal here.
QString hexOf(const Rgb &rgb)
{
    return QStringLiteral("#%1%2%3")
        .arg(byte(rgb.red), 2, 16, QLatin1Char('0'))
        .arg(byte(rgb.green), 2, 16, QLatin1Char('0'))
        .arg(byte(rgb.blue), 2, 16, QLatin1Char('0'));
}

} // namespace

TEST(Color, ReadsHexTextLikeTheScanner)
{
    // The expectations show that leading whitespace, one '#' and a "0x" prefix are skipped. Three
    // digits are doubled ("1e2" to "#11ee22"), and scanning stops at the first non-hex character.
    // Longer or shorter numbers keep only their low 24 bits ("#1e293bff" to "#293bff", "#12" to
    // "#000012"). Anything without readable digits, including "##123456", yields black.
    const struct {
        const char *input;
        const char *expected;
    } cases[] = {
        {"#1e293b", "#1e293b"},
        {"1e293b", "#1e293b"},
        {"  #1e293b  ", "#1e293b"},
        {"\t#1e293b", "#1e293b"},
        {"#abc", "#aabbcc"},
        {"abc", "#aabbcc"},
        {"#ABC", "#aabbcc"},
        {"1e2", "#11ee22"},
        {"", "#000000"},
        {"#", "#000000"},
        {"xyz", "#000000"},
        {"##123456", "#000000"},
        {"0x1e293b", "#1e293b"},
        {"#0x1e293b", "#1e293b"},
        {"#1e293bff", "#293bff"},
        {"#12", "#000012"},
        {"#1e293b and more words", "#1e293b"},
        {"#1e293bz", "#1e293b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hexOf(rgbComponents(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected)) << c.input;

    // Checks the exact double values rather than the rounded hex, so 0x1e = 30 must come out as
    // 30/255.
    const Rgb exact = rgbComponents(QStringLiteral("#1e293b"));
    EXPECT_DOUBLE_EQ(exact.red, 30 / 255.0);
    EXPECT_DOUBLE_EQ(exact.green, 41 / 255.0);
    EXPECT_DOUBLE_EQ(exact.blue, 59 / 255.0);
    // Shorthand and full form must give equal QColors, and parsed colours are fully opaque.
    EXPECT_EQ(colorFromHex(QStringLiteral("#abc")), colorFromHex(QStringLiteral("#aabbcc")));
    EXPECT_EQ(colorFromHex(QStringLiteral("#abc")).alphaF(), 1.0f);
}

TEST(Color, OklabRoundTripsAndMixesEvenly)
{
    // A round trip through Oklab must hold to 1e-6, for mid tones and for the gamut corners white,
    // black and pure red.
    for (const char *hex : {"#3f6ea3", "#1f6f5c", "#e8b93f", "#ffffff", "#000000", "#ff0000"}) {
        const Rgb rgb = rgbComponents(QString::fromLatin1(hex));
        const Oklab lab = oklabFromSRGB(rgb.red, rgb.green, rgb.blue);
        const Rgb back = srgbFromOklab(lab.L, lab.a, lab.b);
        EXPECT_NEAR(back.red, rgb.red, 1e-6) << hex;
        EXPECT_NEAR(back.green, rgb.green, 1e-6) << hex;
        EXPECT_NEAR(back.blue, rgb.blue, 1e-6) << hex;
    }
    const Oklab white = oklabFromSRGB(1, 1, 1);
    EXPECT_NEAR(white.L, 1.0, 1e-6);
    EXPECT_NEAR(white.a, 0.0, 1e-6);

    const Rgb a = rgbComponents(QStringLiteral("#3f6ea3"));
    const Rgb b = rgbComponents(QStringLiteral("#e8b93f"));
    // A mix at t = 0 returns the first colour and at t = 1 the second, both exact to the byte.
    EXPECT_EQ(hexOf(mixOklabComponents(a, b, 0)), QStringLiteral("#3f6ea3"));
    EXPECT_EQ(hexOf(mixOklabComponents(a, b, 1)), QStringLiteral("#e8b93f"));

    // A half mix of black and white lands at Oklab lightness 0.5. It stays neutral, so red equals
    // blue.
    const Rgb grey = mixOklabComponents(blackComponents(), whiteComponents(), 0.5);
    EXPECT_NEAR(oklabFromSRGB(grey.red, grey.green, grey.blue).L, 0.5, 1e-6);
    EXPECT_NEAR(grey.red, grey.blue, 1e-6);

    // Far outside the gamut: every component is clipped into 0...1.
    for (const Oklab lab : {Oklab{1.5, 0.4, -0.4}, Oklab{-0.5, -0.4, 0.4}, Oklab{0.6, 0.5, 0.5}}) {
        const Rgb rgb = srgbFromOklab(lab.L, lab.a, lab.b);
        for (double c : {rgb.red, rgb.green, rgb.blue}) {
            EXPECT_GE(c, 0.0);
            EXPECT_LE(c, 1.0);
        }
    }
}

TEST(Color, PressedAccentIsADarkerShadeNotATransparentOne)
{
    // The pressed shade is the accent mixed 14% toward black. It must stay opaque, get darker, and
    // keep its bluish hue: in #3f6ea3, blue 0xa3 is well above red 0x3f.
    const QColor pressed = mixOklab(rgbComponents(QStringLiteral("#3f6ea3")), blackComponents(), 0.14);
    EXPECT_EQ(pressed.alphaF(), 1.0f);
    EXPECT_LT(pressed.lightnessF(), colorFromHex(QStringLiteral("#3f6ea3")).lightnessF());
    EXPECT_GT(pressed.blueF(), pressed.redF());
}

TEST(Color, PaletteAndCategoryColours)
{
    // Fixed palette entries are compared by QColor::name(), which is lowercase #rrggbb. Some roles
    // deliberately share one value.
    EXPECT_EQ(Palette::ink().name(), QStringLiteral("#1b1f27"));
    EXPECT_EQ(Palette::toastFill().name(), QStringLiteral("#1b1f27"));
    EXPECT_EQ(Palette::line().name(), QStringLiteral("#e4e7ee"));
    EXPECT_EQ(Palette::infoInk().name(), QStringLiteral("#2a4d74"));
    EXPECT_EQ(Palette::successInk().name(), Palette::greenDeep().name());

    // The category lookup is an exact, case-sensitive match on the full text. "payroll", a
    // trailing space or an empty name all get the fallback #9aa0ab. Two categories may share a
    // colour.
    const struct {
        const char *name;
        const char *hex;
    } cases[] = {{"Payroll", "#7d6f9e"},
                 {"SaaS & Software", "#1f6f5c"},
                 {"Cloud & Infra", "#79808c"},
                 {"Contractors", "#c2a14d"},
                 {"Office", "#3f8f86"},
                 {"Marketing", "#b27049"},
                 {"Hardware", "#b9714e"},
                 {"Travel", "#9a8f76"},
                 {"Revenue", "#1f6f5c"},
                 {"Other", "#cabfa6"},
                 {"payroll", "#9aa0ab"},
                 {"Payroll ", "#9aa0ab"},
                 {"", "#9aa0ab"}};
    for (const auto &c : cases)
        EXPECT_EQ(categoryColor(QString::fromUtf8(c.name)).name(), QString::fromLatin1(c.hex)) << c.name;
}
