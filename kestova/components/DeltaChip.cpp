/*
 * A capsule badge. Its colours come from chipColors for the tone that deltaTone gives the optional
 * positive flag. sizeHint and paintEvent measure the arrow, a 3-pixel gap and the label in the
 * same way, so the painted content fits the hinted size. The fixed size policy and minimumSizeHint
 * keep layouts from squeezing it.
 */
#include "kestova/components/DeltaChip.h"

#include "kestova/components/ChipTone.h"
#include "kestova/ui/theme/Fonts.h"

#include <QPainter>

#include <cmath>

namespace kestova {

namespace {
constexpr qreal chipPaddingH = 9;
constexpr qreal chipPaddingV = 3;
constexpr qreal arrowGap = 3;
} // namespace

DeltaChip::DeltaChip(const QString &label, const QString &arrow, std::optional<bool> positive,
                     QWidget *parent)
    : QWidget(parent), m_label(label), m_arrow(arrow), m_positive(positive)
{
    setFont(Fonts::text(12.5, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Screen readers hear the arrow and then the label, the same order as on screen.
    setAccessibleName(arrow + QLatin1Char(' ') + label);
}

QColor DeltaChip::background() const
{
    return chipColors(deltaTone(m_positive)).background;
}

QColor DeltaChip::foreground() const
{
    return chipColors(deltaTone(m_positive)).text;
}

QSize DeltaChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal width = metrics.horizontalAdvance(m_arrow) + arrowGap + metrics.horizontalAdvance(m_label);
    // The width is arrow + 3 + label plus 9 on each side; the height is the font height plus 3 on
    // each side. Rounding up keeps the text from being clipped.
    return QSize(int(std::ceil(width + 2 * chipPaddingH)),
                 int(std::ceil(metrics.height() + 2 * chipPaddingV)));
}

void DeltaChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // A corner radius of half the height turns the rectangle into a capsule with fully round ends.
    const qreal radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(background());
    painter.drawRoundedRect(bounds, radius, radius);

    const QFontMetricsF metrics(font());
    const qreal arrowWidth = metrics.horizontalAdvance(m_arrow);
    const qreal total = arrowWidth + arrowGap + metrics.horizontalAdvance(m_label);
    // The content is centred when the chip is wider than its hint, but it never starts closer to
    // the left edge than the 9-pixel padding.
    const qreal left = bounds.left() + qMax(chipPaddingH, (bounds.width() - total) / 2);
    painter.setPen(foreground());
    painter.setFont(font());
    const QRectF line(left, bounds.top(), bounds.right() - left, bounds.height());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_arrow);
    // The label is offset by the arrow's width plus the gap, the same sum that sizeHint uses.
    painter.drawText(line.adjusted(arrowWidth + arrowGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     m_label);
}

} // namespace kestova
