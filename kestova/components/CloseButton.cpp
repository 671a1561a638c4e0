/*
 * Paints a fixed 32 × 32 close button by hand. The layers are a rounded surface square, a hairline
 * border, an X of two round-capped strokes and, while the button has focus, the shared focus ring
 * on top.
 */
#include "kestova/components/CloseButton.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Palette.h"

#include <QPainter>

namespace kestova {

CloseButton::CloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Close"));
}

void CloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Dimming is set up before any drawing, so it applies to every layer.
    ControlLook::dimIfDisabled(painter, *this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::surface());
    painter.drawRoundedRect(box, 9, 9);
    painter.setPen(QPen(Palette::line(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel border on pixel centres, and the radius shrinks by the
    // same half pixel to stay concentric with the fill.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
    // Drawn rather than taken from the icon theme, so the glyph has the
    // exact colour and weight at this small size.
    painter.setPen(QPen(Palette::inkSecondary(), 1.8, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = box.center();
    // Each arm reaches 4.5 from the centre, making a 9 × 9 cross.
    const qreal h = 4.5;
    painter.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
    painter.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
    if (hasFocus())
        ControlLook::paintFocusRing(painter, box, 9);
}

} // namespace kestova
