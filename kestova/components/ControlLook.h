#pragma once

#include <QRectF>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QWidget;

namespace kestova {

// How every control of the kit shows keyboard focus and a disabled state, so
// they all look alike: focus is a ring in the accent colour drawn inside the
// control's own shape, with a white line inside it so it also shows on an
// accent fill; a disabled control is drawn faint as a whole, its
// colours otherwise unchanged.
class ControlLook {
public:
    static constexpr qreal disabledOpacity = 0.45;
    static constexpr qreal focusRingWidth = 2;

    // The ring inside `bounds`, following its corners; a negative radius
    // draws a capsule (half the shorter side).
    static void paintFocusRing(QPainter &painter, const QRectF &bounds, qreal radius);
    // Makes what the painter draws next faint while `widget` is disabled.
    static void dimIfDisabled(QPainter &painter, const QWidget &widget);
    // Whether keyboard focus is on `widget` or on one of its children.
    static bool hasFocusWithin(const QWidget &widget);
    // Repaints `widget` whenever focus enters or leaves it or its children
    // (boxes that draw the ring for the input inside them).
    static void repaintOnFocusWithin(QWidget *widget);
    // Return or Enter without modifiers clicks `button`, as Space does;
    // returns whether the key was taken.
    static bool clickOnReturn(QAbstractButton &button, QKeyEvent *event);
};

} // namespace kestova
