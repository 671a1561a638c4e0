/*
 * Holds geometry and formatting helpers for the charts: tick scaling, axis and total labels, a
 * monotone spline turned into cubic Bézier segments, and path builders for top-rounded bars and
 * gapped ring sectors. No function keeps state; each takes plain values and returns a value or a
 * path. Non-finite or degenerate input is folded into a zero or empty result instead of being
 * passed on.
 */
#include "kestova/components/ChartMath.h"

#include "kestova/metrics/MoneyFormat.h"

#include <cmath>
#include <numbers>

namespace kestova::ChartMath {

namespace {

// Picks 1, 2, 5 or 10 times the power of ten nearest the raw step, using the geometric midpoints
// √2, √10 and √50 as thresholds. For a span of 1,300 and a count of 5: raw 260, power 100, error
// 2.6, factor 2, step 200. qMax guards against a count of zero or below.
double niceStep(double span, int count)
{
    const double raw = span / qMax(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double error = raw / power;
    double factor = 1;
    if (error >= std::sqrt(50.0))
        factor = 10;
    else if (error >= std::sqrt(10.0))
        factor = 5;
    else if (error >= std::sqrt(2.0))
        factor = 2;
    return factor * power;
}

QPointF pointAt(QPointF center, qreal radius, double angle)
{
    // The angle runs clockwise from twelve o'clock: sin moves right, and cos is subtracted because
    // screen y grows downwards.
    return QPointF(center.x() + radius * std::sin(angle), center.y() - radius * std::cos(angle));
}

} // namespace

Ticks niceTicks(double minValue, double maxValue, int desiredCount)
{
    Ticks ticks;
    if (!std::isfinite(minValue))
        minValue = 0;
    if (!std::isfinite(maxValue))
        maxValue = 0;
    // Both bounds are widened to include zero, so high <= low only when both inputs are zero or
    // non-finite; that case gives the single tick {0} on a 0–1 scale.
    const double low = qMin(0.0, qMin(minValue, maxValue));
    const double high = qMax(0.0, qMax(minValue, maxValue));
    if (high <= low) {
        ticks.lower = low;
        ticks.upper = low + 1;
        ticks.step = 1;
        ticks.values = {low};
        return ticks;
    }
    const double step = niceStep(high - low, desiredCount);
    // Ticks are integer multiples of step rather than repeated sums, so rounding errors cannot
    // accumulate. In the 1,300 example: first 0, last ceil(6.5) = 7, ticks 0, 200 … 1,400.
    const long long first = std::llround(std::floor(low / step));
    const long long last = std::llround(std::ceil(high / step));
    ticks.step = step;
    ticks.lower = double(first) * step;
    ticks.upper = double(last) * step;
    for (long long i = first; i <= last; ++i)
        ticks.values.append(double(i) * step);
    return ticks;
}

QString thousandsLabel(double value)
{
    if (!std::isfinite(value))
        return {};
    // llround rounds halves away from zero: 12,500 gives "$13k" and −1,500 gives "$-2k".
    return QStringLiteral("$") + QString::number(std::llround(value / 1000.0)) + QLatin1Char('k');
}

QString monthInitial(const QString &label)
{
    if (label.isEmpty())
        return {};
    // A character outside the basic plane is one letter, not half of one.
    const int length = label.at(0).isHighSurrogate() && label.size() > 1 ? 2 : 1;
    return label.left(length);
}

QString donutTotalText(double total)
{
    // A non-finite total, or an empty result from the formatter, falls back to "$0".
    QString digits = std::isfinite(total) ? wholeNumberFormatter().string(std::round(total)) : QString();
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    return QStringLiteral("$") + digits;
}

QList<CubicSegment> monotoneSegments(const QList<QPointF> &points)
{
    QList<CubicSegment> segments;
    const qsizetype n = points.size();
    if (n < 2)
        return segments;
    QList<double> slopes(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double h = points[i + 1].x() - points[i].x();
        // Secant slope of each interval; an interval of zero width counts as flat, which avoids a
        // division by zero.
        slopes[i] = h != 0 ? (points[i + 1].y() - points[i].y()) / h : 0;
    }
    auto sign = [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); };
    QList<double> tangents(n, 0.0);
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const double h0 = points[i].x() - points[i - 1].x();
        const double h1 = points[i + 1].x() - points[i].x();
        const double s0 = slopes[i - 1];
        const double s1 = slopes[i];
        const double p = (h0 + h1) != 0 ? (s0 * h1 + s1 * h0) / (h0 + h1) : 0;
        // Slopes of opposite sign, or a flat neighbour, give a zero tangent, so a peak or plateau
        // stays level. Otherwise the width-weighted average slope p is capped at twice the smaller
        // neighbouring slope: with equal widths and slopes 1 and 3, p = 2 and the tangent is
        // min(2, 6, 2) = 2.
        tangents[i] = (sign(s0) + sign(s1)) * qMin(qMin(std::abs(s0), std::abs(s1)), 0.5 * std::abs(p));
    }
    if (n == 2) {
        // With two points both tangents equal the one slope, so the curve is the straight segment.
        tangents[0] = tangents[1] = slopes[0];
    } else {
        // One-sided ends, pulled towards the segment's own slope.
        auto end = [&](double slope, double neighbour) {
            // Extrapolates the end tangent from the end slope and its neighbour's tangent, sets it
            // to zero if it turns against the slope, and caps it at three times the slope: a slope
            // of 2 with a neighbour of 1 gives 2.5.
            const double t = (3 * slope - neighbour) / 2;
            if (sign(t) != sign(slope))
                return 0.0;
            return std::abs(t) > 3 * std::abs(slope) ? 3 * slope : t;
        };
        tangents[0] = end(slopes[0], tangents[1]);
        tangents[n - 1] = end(slopes[n - 2], tangents[n - 2]);
    }
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF a = points[i];
        const QPointF b = points[i + 1];
        // Hermite to Bézier: each control point sits a third of the interval in, along its end's
        // tangent.
        const double third = (b.x() - a.x()) / 3;
        segments.append({a, QPointF(a.x() + third, a.y() + tangents[i] * third),
                         QPointF(b.x() - third, b.y() - tangents[i + 1] * third), b});
    }
    return segments;
}

QPainterPath monotonePath(const QList<QPointF> &points)
{
    QPainterPath path;
    // An empty list yields an empty path; a single point yields only the moveTo.
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    for (const CubicSegment &segment : monotoneSegments(points))
        path.cubicTo(segment.control1, segment.control2, segment.end);
    return path;
}

QPainterPath roundedTopBar(const QRectF &bar, qreal radius)
{
    QPainterPath path;
    // normalized() lets a bar given with a negative width or height be drawn the same way as a
    // positive one.
    const QRectF r = bar.normalized();
    if (r.isEmpty())
        return path;
    // The radius may not exceed half the width or the full height: a 10 × 4 bar asked for radius 6
    // gets 4.
    const qreal k = qMax<qreal>(0, qMin(radius, qMin(r.width() / 2, r.height())));
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + k);
    // Each corner is a quadratic curve whose control point is the sharp corner itself.
    path.quadTo(r.topLeft(), QPointF(r.left() + k, r.top()));
    path.lineTo(r.right() - k, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + k));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    return path;
}

QList<QPair<double, double>> sliceAngles(const QList<double> &values)
{
    double sum = 0;
    for (double v : values) {
        if (std::isfinite(v) && v > 0)
            sum += v;
    }
    QList<QPair<double, double>> angles;
    double at = 0;
    for (double v : values) {
        // Only finite positive values share the circle. Any other value, or every value when the
        // sum is zero, gets a zero-width slice at the current angle. The values {1, 3} give (0,
        // π/2) and (π/2, 2π).
        const double share = (sum > 0 && std::isfinite(v) && v > 0) ? v / sum : 0;
        const double next = at + share * 2 * std::numbers::pi;
        angles.append({at, next});
        at = next;
    }
    return angles;
}

QPainterPath annularSector(QPointF center, qreal inner, qreal outer, double startAngle, double endAngle,
                           qreal edgeInset)
{
    QPainterPath path;
    if (outer <= inner || outer <= 0 || endAngle <= startAngle)
        return path;
    auto shift = [&](qreal radius) {
        if (radius <= 0)
            return 0.0;
        // Gives the angle at which an edge shifted sideways by edgeInset meets a circle of this
        // radius; the ratio is clamped to 1 to stay within asin's domain. An outer radius of 100
        // with an inset of 1 gives about 0.01 rad.
        return std::asin(qMin<qreal>(1, qMax<qreal>(0, edgeInset) / radius));
    };
    const double outerShift = shift(outer);
    const double o0 = startAngle + outerShift;
    const double o1 = endAngle - outerShift;
    // The slice is too narrow to leave anything between its inset edges at the outer rim.
    if (o1 <= o0)
        return path;
    // At a small inner radius the edges meet before it: the sector ends in a point.
    double i0 = startAngle;
    double i1 = endAngle;
    qreal innerRadius = inner;
    if (inner > 0) {
        const double innerShift = shift(inner);
        i0 = startAngle + innerShift;
        i1 = endAngle - innerShift;
        if (i1 <= i0 || edgeInset >= inner) {
            const double half = (endAngle - startAngle) / 2;
            // edgeInset / sin(half) is the distance along the bisector where the two inset edges
            // cross; at a half-angle of 90° or more they do not cross in front of the centre, and
            // the apex is set to 0.
            const qreal apex = half < std::numbers::pi / 2 ? edgeInset / std::sin(half) : 0;
            // If the edges cross beyond the outer radius, nothing of the sector is left.
            if (apex >= outer)
                return path;
            innerRadius = qMax(inner, apex);
            i0 = i1 = startAngle + half;
        }
    }
    // Samples the outer arc every 2° (π/90), with at least two steps, as straight segments.
    const int steps = qMax(2, int(std::ceil((o1 - o0) / (std::numbers::pi / 90))));
    path.moveTo(pointAt(center, outer, o0));
    for (int s = 1; s <= steps; ++s)
        path.lineTo(pointAt(center, outer, o0 + (o1 - o0) * s / steps));
    // With no inner radius, or with edges that meet, the path runs straight to a single point.
    // Otherwise it walks the inner arc back from i1 to i0 to close the loop.
    if (innerRadius <= 0 || i1 <= i0) {
        path.lineTo(pointAt(center, innerRadius, i1));
    } else {
        const int innerSteps = qMax(2, int(std::ceil((i1 - i0) / (std::numbers::pi / 90))));
        for (int s = 0; s <= innerSteps; ++s)
            path.lineTo(pointAt(center, innerRadius, i1 - (i1 - i0) * s / innerSteps));
    }
    path.closeSubpath();
    return path;
}

} // namespace kestova::ChartMath
