/*
 * Paints a frameless checkbox toggle: a 14-pixel rounded box, then the label 7 pixels to its
 * right. When checked, the box is filled with the tint and carries a white tick; when unchecked,
 * it is outlined in muted grey. The colour comes from symbolColor, the state comes from
 * QAbstractButton, and each toggle triggers a repaint.
 */
#include "kestova/components/CheckboxToggleStyleCompat.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QPainter>

namespace kestova {

namespace {
constexpr int boxSize = 14;
constexpr int boxTextGap = 7;
} // namespace

CheckboxToggleStyleCompat::CheckboxToggleStyleCompat(const QString &label, QColor tint, QWidget *parent)
    : QAbstractButton(parent), m_tint(std::move(tint))
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Fonts::text(13));
    // Repaints on toggle, so the box follows the checked state without waiting for another event.
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

QString CheckboxToggleStyleCompat::symbol() const
{
    return isChecked() ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

QColor CheckboxToggleStyleCompat::symbolColor() const
{
    return isChecked() ? m_tint : Palette::inkMuted();
}

QSize CheckboxToggleStyleCompat::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Width is the box, the gap and the label; height is the taller of the box and one text line.
    // A 40-pixel label with a 16-pixel line height gives 61 × 16.
    return {boxSize + boxTextGap + metrics.horizontalAdvance(text()), qMax(boxSize, metrics.height())};
}

void CheckboxToggleStyleCompat::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlLook::dimIfDisabled(painter, *this);
    // The 0.75 inset keeps the 1.5-wide outline inside the 14-pixel box, which is centred
    // vertically in the widget.
    const QRectF box(0.75, (height() - boxSize) / 2.0 + 0.75, boxSize - 1.5, boxSize - 1.5);
    const QColor color = symbolColor();
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(box, 3, 3);
        QPen tick(Qt::white, 1.8);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        const QPointF o = box.topLeft();
        const qreal s = box.width();
        // The tick's points are fractions of the box width, so the mark scales with the box.
        painter.drawPolyline(QList<QPointF>{o + QPointF(s * 0.24, s * 0.52), o + QPointF(s * 0.43, s * 0.7),
                                            o + QPointF(s * 0.76, s * 0.3)});
    } else {
        painter.setPen(QPen(color, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 3, 3);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // The box is too small to carry a ring: focus underlines the label.
    QFont label = font();
    // The underline follows focus on each paint. It is set on a copy of the font, so the widget's
    // own font stays unchanged.
    label.setUnderline(hasFocus());
    painter.setFont(label);
    painter.drawText(QRect(boxSize + boxTextGap, 0, width() - boxSize - boxTextGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace kestova
