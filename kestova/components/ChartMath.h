#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

// The drawing rules of the dashboard charts, kept apart from painting so they
// can be checked directly.
namespace kestova::ChartMath {

// Axis ticks on 1, 2 or 5 times a power of ten. The range always holds zero;
// `lower`/`upper` are the first and last tick. A range of one value has the
// single tick at that value (and `upper` one above it, for scaling).
struct Ticks {
    double lower = 0;
    double upper = 1;
    double step = 1;
    QList<double> values;
};
Ticks niceTicks(double minValue, double maxValue, int desiredCount = 5);

// "$12k": the whole number of thousands nearest to `value`, halves away from
// zero, without grouping. Empty for a non-finite value.
QString thousandsLabel(double value);

// The x-axis label of a month: its first character ("J" for "Jun").
QString monthInitial(const QString &label);

// "$1,235": the total rounded half away from zero, grouped en_US style.
QString donutTotalText(double total);

// A cubic segment of a smooth line.
struct CubicSegment {
    QPointF start;
    QPointF control1;
    QPointF control2;
    QPointF end;
};
// Monotone cubic interpolation through points ordered by x: the curve never
// overshoots its data, so a flat or rising run stays flat or rising.
QList<CubicSegment> monotoneSegments(const QList<QPointF> &points);
QPainterPath monotonePath(const QList<QPointF> &points);

// A bar whose two top corners are rounded (radius capped by the bar's size).
QPainterPath roundedTopBar(const QRectF &bar, qreal radius);

// Start and end angle of each slice, in radians clockwise from twelve
// o'clock; values that are not positive get an empty slice.
QList<QPair<double, double>> sliceAngles(const QList<double> &values);

// A ring sector between `inner` and `outer` radius whose two straight edges
// are moved inwards by `edgeInset` (half the gap to each neighbour). Empty
// when nothing of it is left.
QPainterPath annularSector(QPointF center, qreal inner, qreal outer, double startAngle, double endAngle,
                           qreal edgeInset);

} // namespace kestova::ChartMath
