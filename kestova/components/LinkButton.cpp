#include "kestova/components/LinkButton.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace kestova {

namespace {
constexpr qreal focusPad = 3;
}

LinkButton::LinkButton(const QString &text, qreal pointSize, QWidget *parent) : QPushButton(text, parent)
{
    setFont(Fonts::text(pointSize, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
}

QColor LinkButton::textColor() const
{
    return m_fixedColor.isValid() ? m_fixedColor : Theme::current().accentTextColor();
}

void LinkButton::setFixedColor(const QColor &color)
{
    m_fixedColor = color;
    update();
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * focusPad)),
                 int(std::ceil(metrics.height() + 2 * focusPad)));
}

void LinkButton::keyPressEvent(QKeyEvent *event)
{
    if (!ControlLook::clickOnReturn(*this, event))
        QPushButton::keyPressEvent(event);
}

void LinkButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    QPushButton::focusInEvent(event);
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlLook::dimIfDisabled(painter, *this);
    QColor color = textColor();
    if (isDown())
        color.setAlphaF(0.6);
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (showsFocusRing())
        ControlLook::paintFocusRing(painter, QRectF(rect()), 5);
}

} // namespace kestova
