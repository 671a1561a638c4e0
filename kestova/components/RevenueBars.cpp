/*
 * Draws one bar per MonthPoint. barRects scales the values into the plot area above the labels,
 * using ChartMath::niceTicks over a range that always includes zero. paintEvent draws those
 * rectangles with rounded tops and then one month initial centred under each band. The last
 * point's key decides colour: every bar whose key equals it is full green.
 */
#include "kestova/components/RevenueBars.h"

#include "kestova/components/ChartMath.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QPainter>

namespace kestova {

namespace {

QFont axisFont()
{
    return Fonts::text(11, QFont::Medium);
}

constexpr int labelGap = 6;

} // namespace

RevenueBars::RevenueBars(const QList<MonthPoint> &series, QWidget *parent) : QWidget(parent), m_series(series)
{
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RevenueBars::setSeries(const QList<MonthPoint> &series)
{
    m_series = series;
    update();
}

QColor RevenueBars::paleGreen()
{
    // Mixed in Oklab with white at 0.55 and computed once into a function-local static.
    static const QColor pale = mixOklab(rgbComponents(QStringLiteral("#1f6f5c")), whiteComponents(), 0.55);
    return pale;
}

QColor RevenueBars::barColor(const QList<MonthPoint> &series, qsizetype index)
{
    const QString last = series.isEmpty() ? QString() : series.last().m;
    // Compares keys, so any earlier point sharing the last key is also full green. An index out of
    // range, or an empty series, gives the pale colour.
    if (index >= 0 && index < series.size() && series[index].m == last)
        return Palette::green();
    return paleGreen();
}

QRectF RevenueBars::plotRect() const
{
    const int labels = QFontMetrics(axisFont()).height();
    // Starts 2 down and leaves the label height plus labelGap at the bottom. With height 150 and
    // labels 14 tall, the plot is 128 tall. It is clamped at 0 when the widget is too short.
    return QRectF(0, 2, width(), qMax(0, height() - 2 - labels - labelGap));
}

QList<QRectF> RevenueBars::barRects() const
{
    QList<QRectF> rects;
    if (m_series.isEmpty())
        return rects;
    // Starting both at 0 keeps zero inside the range, so bars rise from a zero baseline and
    // negative months reach below it.
    double low = 0;
    double high = 0;
    for (const MonthPoint &p : m_series) {
        low = qMin(low, p.rev);
        high = qMax(high, p.rev);
    }
    const ChartMath::Ticks ticks = ChartMath::niceTicks(low, high);
    const QRectF plot = plotRect();
    const double span = ticks.upper - ticks.lower;
    auto yOf = [&](double v) { return plot.bottom() - (v - ticks.lower) / span * plot.height(); };
    // Equal bands with each bar centred in its band. With width 320 and 6 months, the band is
    // about 53.3, the bar about 29.3, and the bar sits about 12 in.
    const qreal band = plot.width() / m_series.size();
    const qreal barWidth = band * barWidthRatio;
    for (qsizetype i = 0; i < m_series.size(); ++i) {
        const qreal x = plot.left() + band * i + (band - barWidth) / 2;
        // A non-finite revenue is drawn as a zero-height bar.
        const double value = std::isfinite(m_series[i].rev) ? m_series[i].rev : 0;
        const qreal top = yOf(qMax(0.0, value));
        const qreal bottom = yOf(qMin(0.0, value));
        rects.append(QRectF(x, top, barWidth, bottom - top));
    }
    return rects;
}

void RevenueBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> bars = barRects();
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        painter.setBrush(barColor(m_series, i));
        painter.drawPath(ChartMath::roundedTopBar(bars[i], cornerRadius));
    }
    painter.setFont(axisFont());
    painter.setPen(Palette::inkMuted());
    const QRectF plot = plotRect();
    if (m_series.isEmpty())
        return;
    const qreal band = plot.width() / m_series.size();
    for (qsizetype i = 0; i < m_series.size(); ++i) {
        // Each label cell runs from labelGap below the plot to the widget's bottom edge.
        const QRectF cell(plot.left() + band * i, plot.bottom() + labelGap, band,
                          height() - plot.bottom() - labelGap);
        painter.drawText(cell, Qt::AlignHCenter | Qt::AlignTop, ChartMath::monthInitial(m_series[i].label));
    }
}

} // namespace kestova
