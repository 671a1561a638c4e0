/*
 * Defines each palette accessor through one macro: on its first call the function parses its hex
 * string into a function-local static QColor, and every later call returns a reference to that
 * same object. The reference stays valid for the rest of the program. C++ runs each static's
 * initialiser once, even when first calls come from several threads. Entries with equal hex
 * strings, such as ink and toastFill, are still separate objects.
 */
#include "kestova/ui/theme/Palette.h"

#include "kestova/ui/theme/Color.h"

namespace kestova::Palette {

// Callers receive a const reference, so they share the one stored colour rather than parsing the
// string again.
#define KESTOVA_PALETTE_COLOR(name, hex)                                                                     \
    const QColor &name()                                                                                     \
    {                                                                                                        \
        static const QColor color = colorFromHex(QStringLiteral(hex));                                       \
        return color;                                                                                        \
    }

KESTOVA_PALETTE_COLOR(green, "#1f6f5c")
KESTOVA_PALETTE_COLOR(greenDeep, "#154f3d")
KESTOVA_PALETTE_COLOR(gold, "#e8b93f")
KESTOVA_PALETTE_COLOR(copper, "#b27049")
KESTOVA_PALETTE_COLOR(canvas, "#eef1f6")
KESTOVA_PALETTE_COLOR(surface, "#ffffff")
KESTOVA_PALETTE_COLOR(line, "#e4e7ee")
KESTOVA_PALETTE_COLOR(lineStrong, "#dadee7")
KESTOVA_PALETTE_COLOR(ink, "#1b1f27")
KESTOVA_PALETTE_COLOR(inkSecondary, "#6a6f7a")
KESTOVA_PALETTE_COLOR(inkMuted, "#939aa6")
KESTOVA_PALETTE_COLOR(inkBody, "#363b45")
KESTOVA_PALETTE_COLOR(toastFill, "#1b1f27")
KESTOVA_PALETTE_COLOR(successTint, "#e7f1ec")
KESTOVA_PALETTE_COLOR(successInk, "#154f3d")
KESTOVA_PALETTE_COLOR(warningTint, "#f4eede")
KESTOVA_PALETTE_COLOR(warningInk, "#8a6b1f")
KESTOVA_PALETTE_COLOR(cautionTint, "#f6e7e0")
KESTOVA_PALETTE_COLOR(cautionInk, "#9a4f30")
KESTOVA_PALETTE_COLOR(dangerTint, "#f7e0e0")
KESTOVA_PALETTE_COLOR(dangerInk, "#a3302f")
KESTOVA_PALETTE_COLOR(neutralTint, "#ebedf2")
KESTOVA_PALETTE_COLOR(neutralInk, "#686d78")
KESTOVA_PALETTE_COLOR(infoTint, "#e8eef7")
KESTOVA_PALETTE_COLOR(infoInk, "#2a4d74")

#undef KESTOVA_PALETTE_COLOR

} // namespace kestova::Palette
