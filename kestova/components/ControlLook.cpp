/*
 * Shared helpers that every painted control in the kit calls for its focus and disabled look, plus
 * keyboard and focus wiring. The painting helpers draw on the caller's QPainter. paintFocusRing
 * saves and restores the painter's state, so its changes end with the call. dimIfDisabled leaves
 * its lowered opacity in place on purpose, so that it applies to everything the caller draws after
 * it.
 */
#include "kestova/components/ControlLook.h"

#include "kestova/ui/theme/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace kestova {

void ControlLook::paintFocusRing(QPainter &painter, const QRectF &bounds, qreal radius)
{
    // Opacity is set back to 1.0 inside the saved state, so the ring stays at full strength even
    // after dimIfDisabled has faded the control. restore() then returns the caller's opacity and
    // pen.
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so moving the rectangle in by half the pen width keeps the
    // whole stroke inside bounds. The radius shrinks by the same amount so the corners stay
    // concentric: radius 6 with a 2-pixel ring gives 5.
    const qreal half = focusRingWidth / 2;
    const QRectF ring = bounds.adjusted(half, half, -half, -half);
    const qreal r = radius < 0 ? std::min(ring.width(), ring.height()) / 2 : std::max(0.0, radius - half);
    painter.setPen(QPen(Theme::current().accentColor(), focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, r, r);
    // A white line inside the ring keeps it visible on an accent fill.
    const qreal inset = focusRingWidth + 0.75;
    // The inset is 2 + 0.75 = 2.75, and the 1.5-pixel white pen covers 2.0 to 3.5 from the edge,
    // so it starts exactly where the 2-pixel ring ends.
    const QRectF inner = bounds.adjusted(inset, inset, -inset, -inset);
    const qreal ri = radius < 0 ? std::min(inner.width(), inner.height()) / 2 : std::max(0.0, radius - inset);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRoundedRect(inner, ri, ri);
    painter.restore();
}

void ControlLook::dimIfDisabled(QPainter &painter, const QWidget &widget)
{
    if (!widget.isEnabled())
        painter.setOpacity(disabledOpacity);
}

bool ControlLook::hasFocusWithin(const QWidget &widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == &widget || widget.isAncestorOf(focus));
}

void ControlLook::repaintOnFocusWithin(QWidget *widget)
{
    // The widget is the connection's context, so the connection goes away when the widget is
    // destroyed. Checking both old and new focus repaints the widget on entry, so the ring
    // appears, and on exit, so it disappears.
    QObject::connect(qApp, &QApplication::focusChanged, widget, [widget](QWidget *old, QWidget *now) {
        const auto inside = [widget](QWidget *w) { return w && (w == widget || widget->isAncestorOf(w)); };
        if (inside(old) || inside(now))
            widget->update();
    });
}

bool ControlLook::clickOnReturn(QAbstractButton &button, QKeyEvent *event)
{
    // KeypadModifier is masked out so keypad Enter counts as unmodified; Shift, Ctrl or any other
    // modifier leaves the key to the caller.
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    button.click();
    event->accept();
    return true;
}

} // namespace kestova
