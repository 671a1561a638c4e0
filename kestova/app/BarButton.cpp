/*
 * Paints a capsule button whose size comes from a single calculation in sizeHint: text advance,
 * plus the symbol and its spacing, plus padding on both sides. Setters that change the size go
 * through changed(), which refreshes the geometry and repaints; the colour setters only repaint.
 * paintEvent subtracts the padding from sizeHint to find the content size and centres it, so
 * drawing matches measuring even when the layout gives less width. minimumSizeHint trims only side
 * padding, and only after setMinimumPadding.
 */
#include "kestova/app/BarButton.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/IconRegistry.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestova {

BarButton::BarButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click does not take focus from the search field.
    setFocusPolicy(Qt::TabFocus);
    // The label font is copied here; a later setFont on the widget does not reach the label unless
    // setLabelFont is called.
    m_font = font();
}

void BarButton::changed()
{
    // Makes the layout ask for sizeHint again.
    updateGeometry();
    update();
}

void BarButton::setSymbol(const QString &symbol, qreal pixelSize)
{
    m_symbol = symbol;
    m_symbolSize = pixelSize;
    changed();
}

void BarButton::setLabelFont(const QFont &font)
{
    m_font = font;
    changed();
}

void BarButton::setForeground(const QColor &color)
{
    m_foreground = color;
    update();
}

void BarButton::setFill(const QColor &color)
{
    m_fill = color;
    update();
}

void BarButton::setBorder(const QColor &color)
{
    m_border = color;
    update();
}

void BarButton::setPadding(int horizontal, int vertical)
{
    m_padH = horizontal;
    m_padV = vertical;
    changed();
}

void BarButton::setMinimumPadding(int horizontal)
{
    m_minPadH = horizontal;
    // Only a button allowed to shrink lets the layout use that.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    changed();
}

QSize BarButton::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // Example: padding 12 and minimum 6 make the width 2*(12-6) = 12 smaller. A minimum at or
    // above the padding gives no reduction, and the default -1 returns the full size.
    return m_minPadH < 0 ? full
                         : QSize(full.width() - 2 * (m_padH - std::min(m_padH, m_minPadH)), full.height());
}

void BarButton::setSpacing(int spacing)
{
    m_spacing = spacing;
    changed();
}

QSize BarButton::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    // Empty text adds neither width nor height, so a symbol-only button is measured by its symbol.
    qreal w = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    qreal h = text().isEmpty() ? 0 : fm.height();
    if (!m_symbol.isEmpty()) {
        // The spacing is added only when there is text after the symbol.
        w += m_symbolSize + (text().isEmpty() ? 0 : m_spacing);
        h = std::max(h, m_symbolSize);
    }
    // Example: text 40.3 wide, symbol 12, spacing 5 and padding 12 give ceil(57.3) = 58, plus 24 =
    // 82.
    return QSize(int(std::ceil(w)) + 2 * m_padH, int(std::ceil(h)) + 2 * m_padV);
}

void BarButton::keyPressEvent(QKeyEvent *event)
{
    // Return acts like Space, as on the other push buttons of the desktop.
    if (!ControlLook::clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void BarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // A radius of half the height makes the ends round.
    const qreal radius = bounds.height() / 2;
    if (m_fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(bounds, radius, radius);
    }
    if (m_border.isValid()) {
        painter.setPen(QPen(m_border, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the 1-pixel stroke on whole pixels inside the bounds.
        const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    }
    // Content centred in the padded rectangle.
    const QSize content = sizeHint() - QSize(2 * m_padH, 2 * m_padV);
    // When the layout gives less width than the hint, the content stays centred and both side
    // paddings shrink equally.
    qreal x = (width() - content.width()) / 2.0;
    const qreal cy = height() / 2.0;
    if (!m_symbol.isEmpty()) {
        // The pixmap side is rounded up and centred vertically on the midline.
        const int side = int(std::ceil(m_symbolSize));
        const QPixmap pm = IconRegistry::pixmap(m_symbol, m_foreground, side, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, cy - side / 2.0), pm);
        x += m_symbolSize + (text().isEmpty() ? 0 : m_spacing);
    }
    if (!text().isEmpty()) {
        painter.setFont(m_font);
        painter.setPen(m_foreground);
        const QFontMetricsF fm(m_font);
        // The baseline is the midline minus half the line height plus the ascent, which centres
        // the text's line box vertically.
        painter.drawText(QPointF(x, cy - fm.height() / 2 + fm.ascent()), text());
    }
    if (hasFocus())
        ControlLook::paintFocusRing(painter, bounds, -1);
}

} // namespace kestova
