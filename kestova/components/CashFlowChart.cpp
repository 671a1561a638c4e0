/*
 * Paints a monthly revenue and spend chart. yTicks scales the y axis over every finite revenue and
 * spend value plus zero, plotRect carves the plot area out of the widget after leaving room for
 * the labels, and yOf/xOf map values and month indexes into that area. paintEvent draws in layers:
 * grid and labels, then the revenue area, both lines and the marker, so later layers sit on top.
 * Nothing is cached: every mapping call recomputes the ticks and the rectangle from the current
 * series and size, so setSeries and resizes take effect on the next paint.
 */
#include "kestova/components/CashFlowChart.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace kestova {

namespace {

QFont yAxisFont()
{
    return Fonts::mono(10, QFont::Medium);
}

QFont xAxisFont()
{
    return Fonts::text(11, QFont::Medium);
}

// Treats NaN and infinities as zero, so one bad row cannot stretch the axis or poison the mapping.
double finite(double v)
{
    return std::isfinite(v) ? v : 0;
}

constexpr int axisGap = 6;

} // namespace

CashFlowChart::CashFlowChart(const QList<MonthPoint> &series, QWidget *parent)
    : QWidget(parent), m_series(series)
{
    setMinimumHeight(minimumChartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Repaints when the accent changes, because the area, the revenue line and the marker read the
    // accent at paint time.
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
}

void CashFlowChart::setSeries(const QList<MonthPoint> &series)
{
    m_series = series;
    update();
}

qreal CashFlowChart::markerRadius()
{
    // r = sqrt(80 / π) ≈ 5.05, so the disc's area π·r² is 80.
    return std::sqrt(80 / std::numbers::pi);
}

ChartMath::Ticks CashFlowChart::yTicks() const
{
    // Starting both bounds at zero keeps zero inside the range even when every value is positive:
    // rows between 4,000 and 9,000 give low 0 and high 9,000.
    double low = 0;
    double high = 0;
    for (const MonthPoint &p : m_series) {
        low = qMin(low, qMin(finite(p.rev), finite(p.spend)));
        high = qMax(high, qMax(finite(p.rev), finite(p.spend)));
    }
    return ChartMath::niceTicks(low, high);
}

QRectF CashFlowChart::plotRect() const
{
    const ChartMath::Ticks ticks = yTicks();
    const QFontMetricsF metrics(yAxisFont());
    qreal labels = 0;
    for (double v : ticks.values)
        labels = qMax(labels, metrics.horizontalAdvance(ChartMath::thousandsLabel(v)));
    const qreal xLabels = QFontMetricsF(xAxisFont()).height();
    // Half a label's height above the top tick keeps the top label from being clipped; the left
    // edge clears the widest tick label plus the gap, and the bottom leaves one x-label line plus
    // the gap.
    const qreal top = metrics.height() / 2;
    const qreal left = std::ceil(labels) + axisGap;
    return QRectF(left, top, qMax<qreal>(0, width() - left),
                  qMax<qreal>(0, height() - top - xLabels - axisGap));
}

qreal CashFlowChart::yOf(double value) const
{
    const ChartMath::Ticks ticks = yTicks();
    const QRectF plot = plotRect();
    // Linear map with ticks.lower at the plot's bottom and ticks.upper at its top: on a 0–10,000
    // axis and a plot 200 high, 5,000 lands 100 above the bottom.
    return plot.bottom() - (finite(value) - ticks.lower) / (ticks.upper - ticks.lower) * plot.height();
}

qreal CashFlowChart::xOf(qsizetype index) const
{
    const QRectF plot = plotRect();
    // Each month owns an equal band and sits at its centre: a width of 400 with 4 months gives
    // bands of 100, with index 0 at left + 50.
    const qreal band = m_series.isEmpty() ? plot.width() : plot.width() / m_series.size();
    return plot.left() + band * (index + 0.5);
}

QPointF CashFlowChart::revenuePoint(qsizetype index) const
{
    // QList::value gives a default-constructed MonthPoint for an index outside the series.
    return QPointF(xOf(index), yOf(m_series.value(index).rev));
}

QPointF CashFlowChart::spendPoint(qsizetype index) const
{
    return QPointF(xOf(index), yOf(m_series.value(index).spend));
}

void CashFlowChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const ChartMath::Ticks ticks = yTicks();

    // Grid lines and the leading axis labels.
    painter.setFont(yAxisFont());
    const QFontMetricsF yMetrics(yAxisFont());
    for (double v : ticks.values) {
        // Rounding and then adding 0.5 puts the 1-pixel grid line on a pixel centre, so it is
        // drawn crisp instead of smeared over two rows.
        const qreal y = std::round(yOf(v)) + 0.5;
        painter.setPen(QPen(Palette::line(), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Palette::inkMuted());
        painter.drawText(QRectF(0, y - yMetrics.height() / 2, plot.left() - axisGap, yMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, ChartMath::thousandsLabel(v));
    }

    // Month initials.
    painter.setFont(xAxisFont());
    painter.setPen(Palette::inkMuted());
    // Uses the same band width as xOf, so each initial is centred under its month's point.
    const qreal band = m_series.isEmpty() ? 0 : plot.width() / m_series.size();
    for (qsizetype i = 0; i < m_series.size(); ++i) {
        const QRectF cell(xOf(i) - band / 2, plot.bottom() + axisGap, band,
                          height() - plot.bottom() - axisGap);
        painter.drawText(cell, Qt::AlignHCenter | Qt::AlignTop, ChartMath::monthInitial(m_series[i].label));
    }
    // With no rows only the grid and the labels are drawn; the points and the marker below need at
    // least one month.
    if (m_series.isEmpty())
        return;

    QList<QPointF> revenue;
    QList<QPointF> spend;
    for (qsizetype i = 0; i < m_series.size(); ++i) {
        revenue.append(revenuePoint(i));
        spend.append(spendPoint(i));
    }
    const QColor accent = Theme::current().accentColor();

    // The area under the revenue line, down to zero.
    if (revenue.size() > 1) {
        QPainterPath area = ChartMath::monotonePath(revenue);
        // yOf(0) lies inside the plot because the ticks always span zero.
        const qreal baseline = yOf(0);
        area.lineTo(revenue.last().x(), baseline);
        area.lineTo(revenue.first().x(), baseline);
        area.closeSubpath();
        // Vertical gradient from 22 % accent at the plot top to 2 % at its bottom.
        QLinearGradient fill(0, plot.top(), 0, plot.bottom());
        QColor top = accent;
        top.setAlphaF(0.22f);
        QColor bottom = accent;
        bottom.setAlphaF(0.02f);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(area);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(ChartMath::monotonePath(revenue));
    painter.setPen(QPen(Palette::green(), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // Spend is stroked after revenue, so it lies on top where the two lines cross.
    painter.drawPath(ChartMath::monotonePath(spend));

    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(revenue.last(), markerRadius(), markerRadius());
}

} // namespace kestova
