/*
 * Parses, holds and paints trend lines kept in design coordinates. sparkPoints turns text into
 * points through decimal, and the sample series parse their text once. paintEvent maps the stored
 * points through scaled to the widget's size and joins them into one path.
 */
#include "kestova/components/Sparkline.h"

#include <QPainter>
#include <QPainterPath>

#include <charconv>
#include <cmath>
#include <optional>

namespace kestova {

namespace {

std::optional<double> decimal(QStringView text)
{
    QByteArray bytes = text.toLatin1();
    if (text.size() != bytes.size() || bytes.isEmpty())
        return std::nullopt;
    // std::from_chars takes no leading plus sign, so one is dropped first.
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    double value = 0;
    const char *end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    // Trailing characters, an out-of-range value, NaN or infinity reject the whole piece.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QList<QPointF> sparkPoints(const QString &text)
{
    QList<QPointF> points;
    for (QStringView piece : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto parts = piece.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Pieces without exactly two non-empty parts are skipped: "1,2,3" and "5" add nothing,
        // while "3,,4" gives (3, 4).
        if (parts.size() != 2)
            continue;
        const auto x = decimal(parts[0]);
        const auto y = decimal(parts[1]);
        if (x && y)
            points.append(QPointF(*x, *y));
    }
    return points;
}

const QList<QPointF> &sampleSparkUp()
{
    // Parsed on the first call only; later calls return the same list.
    static const QList<QPointF> points =
        sparkPoints(QStringLiteral("0,30 17,26 34,28 51,18 68,20 85,10 102,12 119,4"));
    return points;
}

const QList<QPointF> &sampleSparkDown()
{
    static const QList<QPointF> points =
        sparkPoints(QStringLiteral("0,8 17,12 34,10 51,18 68,16 85,22 102,20 119,28"));
    return points;
}

Sparkline::Sparkline(const QList<QPointF> &points, const QColor &color, QWidget *parent)
    : QWidget(parent), m_points(points), m_color(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QList<QPointF> Sparkline::scaled(const QList<QPointF> &points, QSizeF size)
{
    // At the 80 × 22 size hint, sx = 80/119 ≈ 0.67 and sy = 22/30 ≈ 0.73, so the point (119, 4)
    // lands at about (80, 2.9).
    const qreal sx = size.width() / designWidth;
    const qreal sy = size.height() / designHeight;
    QList<QPointF> result;
    result.reserve(points.size());
    for (const QPointF &p : points)
        result.append(QPointF(p.x() * sx, p.y() * sy));
    return result;
}

void Sparkline::paintEvent(QPaintEvent *)
{
    // A line needs two points, so fewer draws nothing.
    if (m_points.size() < 2)
        return;
    const QList<QPointF> points = scaled(m_points, QSizeF(size()));
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace kestova
