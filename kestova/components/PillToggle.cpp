/*
 * A fixed-size switch whose knob slides between two ends. setOn stores the value and, while the
 * switch is visible, animates the knob from its current position to 0 or 1. Each animation step
 * writes m_position and repaints. paintEvent derives everything from m_position: the knob's x, and
 * a track colour blended between the off colour and the accent. A click only emits clicked; the
 * value changes only through setOn.
 */
#include "kestova/components/PillToggle.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Theme.h"

#include <QPainter>

namespace kestova {

PillToggle::PillToggle(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(trackSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_slide.setDuration(slideMs);
    m_slide.setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation frame stores the knob position that knobX and the colour blend read.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
}

void PillToggle::setOn(bool on)
{
    // Setting the current value again does not restart the slide.
    if (on == m_on)
        return;
    m_on = on;
    // Stopped first, so a reversal mid-slide starts from where the knob is now: at 0.4, turning
    // off slides from 0.4 to 0.
    m_slide.stop();
    if (!isVisible()) {
        // Nothing to watch: the knob is simply where it belongs.
        m_position = on ? 1 : 0;
        update();
        return;
    }
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(on ? 1.0 : 0.0);
    m_slide.start();
}

QColor PillToggle::trackColor() const
{
    // Switches straight to the new value's colour; only the painted track blends during the slide.
    return m_on ? Theme::current().accentColor() : colorFromHex(QString::fromLatin1(offColor));
}

qreal PillToggle::knobX() const
{
    // travel = 42 - 18 - 6 = 18, so at position 0.5 the knob's left edge is at 3 + 9 = 12.
    const qreal travel = trackSize.width() - knobDiameter - 2 * knobInset;
    return knobInset + travel * m_position;
}

void PillToggle::keyPressEvent(QKeyEvent *event)
{
    if (!ControlLook::clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void PillToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlLook::dimIfDisabled(painter, *this);
    const QRectF track(QPointF(0, 0), QSizeF(trackSize));
    const qreal radius = track.height() / 2;
    // The colours cross-fade with the knob's travel.
    const QColor off = colorFromHex(QString::fromLatin1(offColor));
    const QColor on = Theme::current().accentColor();
    const qreal t = m_position;
    // Linear blend per channel with alpha left at 1; at t = 0.5 each channel lies halfway between
    // off and accent.
    const QColor fill = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * t),
                                         float(off.greenF() + (on.greenF() - off.greenF()) * t),
                                         float(off.blueF() + (on.blueF() - off.blueF()) * t));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const QRectF knob(knobX(), (trackSize.height() - knobDiameter) / 2.0, knobDiameter, knobDiameter);
    // Knob shadow: translucent black, moved down one pixel and half a pixel larger on each side,
    // drawn before the white knob.
    painter.setBrush(QColor(0, 0, 0, 77));
    painter.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    if (hasFocus())
        ControlLook::paintFocusRing(painter, track, -1);
}

} // namespace kestova
