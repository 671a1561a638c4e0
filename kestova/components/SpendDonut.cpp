/*
 * Paints the category ring and the total. setData stores new slices and repaints. paintEvent gets
 * each slice's angles from ChartMath::sliceAngles in list order, draws one whole ring when only
 * one slice has a value and rounded sectors otherwise, then writes the caption and total centred
 * in the hole.
 */
#include "kestova/components/SpendDonut.h"

#include "kestova/components/ChartMath.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QPainter>

namespace kestova {

SpendDonut::SpendDonut(const QList<CategorySlice> &cats, double total, QWidget *parent)
    : QWidget(parent), m_cats(cats), m_total(total)
{
    // The height is fixed at 180 and the width expands, so the height sets the ring's size unless
    // the widget is narrower than that.
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SpendDonut::setData(const QList<CategorySlice> &cats, double total)
{
    m_cats = cats;
    m_total = total;
    update();
}

QString SpendDonut::totalText() const
{
    return ChartMath::donutTotalText(m_total);
}

QPointF SpendDonut::center() const
{
    return QRectF(rect()).center();
}

qreal SpendDonut::outerRadius() const
{
    // At 180 high the outer radius is 90, and the inner radius, at 0.68, is 61.2.
    return qMin(width(), height()) / 2.0;
}

void SpendDonut::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = center();
    const qreal outer = outerRadius();
    const qreal inner = innerRadius();

    QList<double> values;
    // Counts slices above zero so that a ring with a single slice can be told apart.
    int shown = 0;
    for (const CategorySlice &slice : m_cats) {
        values.append(slice.value);
        if (slice.value > 0)
            ++shown;
    }
    const auto angles = ChartMath::sliceAngles(values);
    for (qsizetype i = 0; i < m_cats.size(); ++i) {
        // The angles are indexed like m_cats because values was filled in the same order; empty
        // slices are skipped.
        const auto [start, end] = angles[i];
        if (end <= start)
            continue;
        const QColor color = categoryColor(m_cats[i].name);
        if (shown == 1) {
            // A single category is the whole ring: no neighbour, no gap.
            QPainterPath ring;
            ring.addEllipse(c, outer, outer);
            ring.addEllipse(c, inner, inner);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(ring);
            continue;
        }
        // Rounded corners: a sector shrunk by the corner radius, filled and
        // stroked with a round-joined pen as wide as two radii.
        const QPainterPath core = ChartMath::annularSector(c, inner + cornerRadius, outer - cornerRadius,
                                                           start, end, gap / 2 + cornerRadius);
        // The sector is shrunk by 2 on every side and a 4-wide round pen grows it back. With radii
        // of 61.2 and 90, the fill covers 63.2 to 88, and the stroke reaches both edges with
        // rounded corners.
        if (!core.isEmpty()) {
            painter.setPen(QPen(color, 2 * cornerRadius, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(color);
            painter.drawPath(core);
        } else {
            // When the shrunk sector is empty, the plain sector is drawn instead, so the slice
            // still shows, just without rounding.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(ChartMath::annularSector(c, inner, outer, start, end, gap / 2));
        }
    }

    // The total in the middle.
    const QFont captionFont = Fonts::text(11, QFont::DemiBold);
    const QFont totalFont = Fonts::mono(18, QFont::Bold);
    const QFontMetricsF captionMetrics(captionFont);
    const QFontMetricsF totalMetrics(totalFont);
    // The caption, a 2-pixel space and the total form one block centred on the ring's middle.
    const qreal blockHeight = captionMetrics.height() + 2 + totalMetrics.height();
    const qreal top = c.y() - blockHeight / 2;
    painter.setPen(Palette::inkMuted());
    painter.setFont(captionFont);
    painter.drawText(QRectF(0, top, width(), captionMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Total"));
    painter.setPen(Palette::ink());
    painter.setFont(totalFont);
    painter.drawText(QRectF(0, top + captionMetrics.height() + 2, width(), totalMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, totalText());
}

} // namespace kestova
