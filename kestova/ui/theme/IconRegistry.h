#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kestova {

// Symbol names as the screens write them ("checkmark.circle.fill", "xmark")
// mapped to icons of the installed breeze theme, tinted on use.
class IconRegistry {
public:
    // The theme icon for `symbol`; a null icon when the name is unknown.
    static QIcon icon(const QString &symbol);
    // The icon drawn at `size` pixels in one colour.
    static QPixmap pixmap(const QString &symbol, const QColor &tint, int size, qreal devicePixelRatio = 1.0);
    static QIcon tinted(const QString &symbol, const QColor &tint, int size = 16);
    static bool knows(const QString &symbol);
};

} // namespace kestova
