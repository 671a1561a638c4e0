/*
 * Paints a rounded square in a given colour with white text centred in it, every measure scaled
 * from one size: the corner radius is 0.29 of it and the letter 0.4. The default 38 gives a radius
 * of 11.02 and a letter of 15.2.
 */
#include "kestova/components/InitialChip.h"

#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"

#include <QPainter>

#include <cmath>

namespace kestova {

InitialChip::InitialChip(const QString &initial, const QString &colorHex, qreal size, QWidget *parent)
    : QWidget(parent), m_initial(initial), m_fill(colorFromHex(colorHex)), m_size(size)
{
    setFont(Fonts::text(letterSize(), QFont::Bold));
    // Fixed at the hint, which rounds the side up: 38.5 becomes 39.
    setFixedSize(sizeHint());
    setAccessibleName(initial);
}

QSize InitialChip::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void InitialChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box uses the unrounded size, so a fractional size leaves less than a pixel empty at the
    // right and bottom.
    const QRectF box(0, 0, m_size, m_size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(box, cornerRadius(), cornerRadius());
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_initial);
}

} // namespace kestova
