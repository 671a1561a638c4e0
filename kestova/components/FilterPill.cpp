/*
 * Draws a capsule filter button whose look follows an active flag that its owner sets. setActive
 * changes the font weight and repaints. fillColor, textColor and borderColor pick their colours
 * from the flag, and paintEvent draws, in order, the fill, the border if there is one, the focus
 * ring and the label. The active fill reads the theme accent at paint time, and the accentChanged
 * connection repaints the pill when that accent changes.
 */
#include "kestova/components/FilterPill.h"

#include "kestova/components/ControlLook.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace kestova {

FilterPill::FilterPill(const QString &label, bool active, QWidget *parent)
    : QAbstractButton(parent), m_active(active)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The font is set here, so it is in place before any size hint is asked for.
    updateFont();
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
}

void FilterPill::setActive(bool active)
{
    // A repeated value returns early, with no font change or repaint.
    if (active == m_active)
        return;
    m_active = active;
    updateFont();
    update();
}

void FilterPill::updateFont()
{
    setFont(Fonts::text(13, m_active ? QFont::DemiBold : QFont::Medium));
    updateGeometry();
}

QColor FilterPill::fillColor() const
{
    return m_active ? Theme::current().accentColor() : Palette::surface();
}

QColor FilterPill::textColor() const
{
    return m_active ? QColor(Qt::white) : QColor(QStringLiteral("#5a5f6a"));
}

QColor FilterPill::borderColor() const
{
    // An invalid QColor stands for "no border", which paintEvent tests for before stroking.
    return m_active ? QColor() : Palette::line();
}

QSize FilterPill::sizeHint() const
{
    // Sized for the semibold look, so a pill keeps its width when it turns active.
    const QFontMetricsF metrics(Fonts::text(13, QFont::DemiBold));
    // The width is the text advance plus 30 and the height the font height plus 16, each rounded
    // up: a 40.2-pixel text gives 41 + 30 = 71.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * paddingH,
                 int(std::ceil(metrics.height())) + 2 * paddingV);
}

void FilterPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlLook::dimIfDisabled(painter, *this);
    const QRectF bounds(rect());
    // A radius of half the height makes both ends full semicircles.
    const qreal radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(bounds, radius, radius);
    if (const QColor border = borderColor(); border.isValid()) {
        painter.setPen(QPen(border, 1.0));
        painter.setBrush(Qt::NoBrush);
        const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        // The inner radius comes from the inset rect's own height, so the border keeps the capsule
        // shape.
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    }
    if (hasFocus())
        ControlLook::paintFocusRing(painter, bounds, -1);
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void FilterPill::keyPressEvent(QKeyEvent *event)
{
    // Keys that clickOnReturn leaves alone, Space among them, go to the button's own handling.
    if (!ControlLook::clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace kestova
