/*
 * Small helpers for the transaction windows that colour widgets through their palettes: text
 * colour, ready-made text and icon labels, and background fill.
 */
#include "kestova/screens/transactions/TxStyle.h"

#include "kestova/ui/theme/IconRegistry.h"

#include <QLabel>

namespace kestova::TxStyle {

const QColor &amber()
{
    static const QColor color(QStringLiteral("#f59e0b"));
    return color;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    // Both roles are set, so one call colours labels (WindowText) and text inputs (Text) alike.
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

QLabel *iconLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is drawn at the parent's device pixel ratio, or 1.0 without a parent, while the
    // label's size stays in logical pixels.
    label->setPixmap(IconRegistry::pixmap(symbol, tint, size, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

void fill(QWidget *widget, const QColor &color)
{
    // Without auto fill, the Window colour set below is never painted.
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
}

} // namespace kestova::TxStyle
