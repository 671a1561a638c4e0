/*
 * Paints a fixed-height capsule track across the widget's width and a capsule of the given colour
 * over the clamped share. The width is computed from the stored fraction on every paint, so
 * setValue only stores the values and asks for a repaint.
 */
#include "kestova/screens/planning/ProgressBar.h"

#include "kestova/ui/theme/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestova {

ProgressBar::ProgressBar(double fraction, const QColor &color, qreal height, QWidget *parent)
    : QWidget(parent), m_fraction(fraction), m_color(color), m_height(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is rounded up, so 10.5 gives 11 and the drawn capsule is not cut off.
    setFixedHeight(int(std::ceil(height)));
}

void ProgressBar::setValue(double fraction, const QColor &color)
{
    m_fraction = fraction;
    m_color = color;
    update();
}

double ProgressBar::shownFraction(double fraction)
{
    if (std::isnan(fraction) || fraction < 0)
        return 0;
    return fraction > 1 ? 1 : fraction;
}

QSize ProgressBar::sizeHint() const
{
    // The Expanding policy lets layouts stretch it past the 120-pixel preference.
    return QSize(120, int(std::ceil(m_height)));
}

QSize ProgressBar::minimumSizeHint() const
{
    // At its smallest the bar is a square as wide as it is tall: one full capsule end.
    return QSize(int(std::ceil(m_height)), int(std::ceil(m_height)));
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, 0, width(), m_height);
    const qreal radius = m_height / 2;
    painter.setBrush(Palette::canvas());
    painter.drawRoundedRect(track, radius, radius);
    // For a 200-pixel track at fraction 0.25 the fill is 50 wide; at NaN or a negative fraction it
    // is 0, and nothing more is drawn.
    const qreal filled = track.width() * shownFraction(m_fraction);
    if (filled <= 0)
        return;
    // A sliver narrower than the bar is tall still reads as a capsule: clip
    // the full-height capsule to the filled width.
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, std::max(filled, m_height), m_height), radius, radius);
    QPainterPath clip;
    // At height 10 and a fill of 4, a 10-wide capsule is clipped to its first 4 pixels, leaving a
    // rounded left end and a straight right edge.
    clip.addRect(QRectF(0, 0, filled, m_height));
    painter.setBrush(m_color);
    painter.drawPath(fill.intersected(clip));
}

} // namespace kestova
