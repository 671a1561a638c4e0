/*
 * Draws a flat push button whose text, with an optional icon before it, is painted in a fixed
 * colour or in the theme's accent text colour. setSymbol and setFixedColor store state that both
 * sizeHint and paintEvent read, so a symbol change asks for new geometry as well as a repaint.
 * focusInEvent records whether focus arrived by keyboard, and paintEvent draws the focus ring only
 * in that case. The button repaints whenever the theme's accent changes.
 */
#include "kestova/components/LinkButton.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace kestova {

namespace {
// Room kept on every side for the focus ring; sizeHint adds it twice on each axis.
constexpr qreal focusPad = 3;
// Pixels between symbol and text, counted the same way in sizeHint and paintEvent.
constexpr int symbolGap = 5;
} // namespace

LinkButton::LinkButton(const QString &text, qreal pointSize, QWidget *parent) : QPushButton(text, parent)
{
    setFont(Fonts::text(pointSize, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A repaint is enough here because textColor reads the accent afresh at every paint.
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
}

QColor LinkButton::textColor() const
{
    // A default-constructed QColor is invalid, so until setFixedColor gets a valid colour the
    // theme's accent is used.
    return m_fixedColor.isValid() ? m_fixedColor : Theme::current().accentTextColor();
}

void LinkButton::setFixedColor(const QColor &color)
{
    m_fixedColor = color;
    update();
}

void LinkButton::setSymbol(const QString &symbol, int size)
{
    m_symbol = symbol;
    // An empty symbol forces size 0, which sizeHint and paintEvent both treat as no symbol at all.
    m_symbolSize = symbol.isEmpty() ? 0 : size;
    updateGeometry();
    update();
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal mark = m_symbolSize > 0 ? m_symbolSize + symbolGap : 0;
    // With a 16-pixel symbol, a text advance of 40.3 and a font height of 15, the result is
    // ceil(16 + 5 + 40.3 + 6) = 68 by ceil(max(15, 16) + 6) = 22.
    return QSize(int(std::ceil(mark + metrics.horizontalAdvance(text()) + 2 * focusPad)),
                 int(std::ceil(std::max<qreal>(metrics.height(), m_symbolSize) + 2 * focusPad)));
}

void LinkButton::keyPressEvent(QKeyEvent *event)
{
    if (!ControlLook::clickOnReturn(*this, event))
        QPushButton::keyPressEvent(event);
}

void LinkButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Mouse clicks and window activation give other reasons, so the flag stays false and the ring
    // stays hidden.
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
    if (m_symbolSize > 0) {
        // Symbol and text centred together.
        const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
        // Integer centring of the whole group: a 100-pixel width, a 16-pixel symbol and 40-pixel
        // text give left = (100 - 61) / 2 = 19.
        const int left = (width() - (m_symbolSize + symbolGap + textWidth)) / 2;
        painter.drawPixmap(QPointF(left, (height() - m_symbolSize) / 2.0),
                           IconRegistry::pixmap(m_symbol, color, m_symbolSize, devicePixelRatioF()));
        painter.drawText(QRect(left + m_symbolSize + symbolGap, 0, textWidth + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    } else {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    if (showsFocusRing())
        ControlLook::paintFocusRing(painter, QRectF(rect()), 5);
}

} // namespace kestova
