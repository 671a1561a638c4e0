/*
 * Paints a category's dot as a fixed-size rounded square, with its colour resolved once in the
 * constructor from the category name.
 */
#include "kestova/components/CategoryDot.h"

#include "kestova/ui/theme/Color.h"

#include <QPainter>

#include <cmath>

namespace kestova {

CategoryDot::CategoryDot(const QString &category, qreal size, QWidget *parent)
    : QWidget(parent), m_category(category), m_fill(categoryColor(category)), m_size(size)
{
    // Fixed to the hint, which rounds the side up: a size of 10.5 gives an 11 × 11 widget around a
    // 10.5 square.
    setFixedSize(sizeHint());
    setAccessibleName(category);
}

QSize CategoryDot::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void CategoryDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(0, 0, m_size, m_size), cornerRadius(), cornerRadius());
}

} // namespace kestova
