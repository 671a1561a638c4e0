/*
 * Paints a square close button and lets Return and Enter press it. The constructor fixes its size
 * and focus rules, paintEvent draws the fill, border, cross and focus ring in that order on every
 * repaint, and keyPressEvent passes any key it does not take to the base button.
 */
#include "kestova/components/SheetCloseButton.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Palette.h"

#include <QKeyEvent>
#include <QPainter>

namespace kestova {

SheetCloseButton::SheetCloseButton(int side, qreal radius, const QColor &fill, QWidget *parent)
    : QAbstractButton(parent), m_radius(radius), m_fill(fill)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click does not move focus onto the button.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Close"));
}

void SheetCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    ControlLook::dimIfDisabled(painter, *this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(box, m_radius, m_radius);
    painter.setPen(QPen(Palette::line(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels, with the radius cut by
    // the same amount to follow the fill's corner.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
    // Drawn rather than taken from the icon theme, so the glyph has the
    // exact colour and weight at this small size.
    painter.setPen(QPen(Palette::inkSecondary(), 1.8, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = box.center();
    // Each arm reaches 0.14 of the side from the centre, so a 28-pixel button gets a cross about
    // 7.8 pixels across.
    const qreal h = box.width() * 0.14;
    painter.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
    painter.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
    if (hasFocus())
        ControlLook::paintFocusRing(painter, box, m_radius);
}

void SheetCloseButton::keyPressEvent(QKeyEvent *event)
{
    if (!ControlLook::clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace kestova
