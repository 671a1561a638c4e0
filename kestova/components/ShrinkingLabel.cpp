/*
 * Draws one line of text that first shrinks its font and only then elides. fittedScale turns the
 * full-size text width and the widget width into a scale, shownFont turns that scale into a pixel
 * size, and shownText elides the text at that font. Because paintEvent recomputes all of this on
 * each paint, the shrink follows every resize without any stored state.
 */
#include "kestova/components/ShrinkingLabel.h"

#include <QPainter>

#include <cmath>

namespace kestova {

ShrinkingLabel::ShrinkingLabel(const QString &text, const QFont &font, const QColor &color,
                               qreal minimumScale, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_minimumScale(minimumScale)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ShrinkingLabel::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

qreal ShrinkingLabel::fittedScale(qreal textWidth, qreal room, qreal minimumScale)
{
    // Text that fits, or has no width, keeps full size. Otherwise a width of 200 in 150 gives
    // 0.75, while 200 in 100 gives 0.5, which is raised to a 0.6 minimum.
    if (textWidth <= room || textWidth <= 0)
        return 1.0;
    return qMax(minimumScale, room / textWidth);
}

QFont ShrinkingLabel::shownFont() const
{
    const QFont base = font();
    const qreal scale = fittedScale(QFontMetricsF(base).horizontalAdvance(m_text), width(), m_minimumScale);
    if (scale >= 1.0)
        return base;
    QFont shrunk = base;
    const qreal size = base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF();
    // Rounded down so the shrunk text really fits where the scale allows.
    const int pixels = qMax(1, int(std::floor(size * scale)));
    // Never below the minimum, which is rounded up: at size 23 and scale 0.75, the floor gives 17,
    // which is above the minimum ceil(13.8) = 14.
    shrunk.setPixelSize(qMax(pixels, int(std::ceil(size * m_minimumScale))));
    return shrunk;
}

QString ShrinkingLabel::shownText() const
{
    // Eliding at the shrunk font cuts text that is still too wide at the minimum scale.
    return QFontMetrics(shownFont()).elidedText(m_text, Qt::ElideRight, width());
}

QSize ShrinkingLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
}

QSize ShrinkingLabel::minimumSizeHint() const
{
    // Zero width lets layouts squeeze the label, since shrinking and eliding absorb the
    // difference.
    return QSize(0, sizeHint().height());
}

void ShrinkingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(shownFont());
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace kestova
