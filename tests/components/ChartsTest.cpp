/*
 * Tests the ChartMath helpers (thousands labels, donut totals, month initials, tick ranges,
 * monotone curve segments, rounded bars and ring sectors) with tables of inputs and expected
 * outputs. It then renders RevenueBars, SpendDonut and CashFlowChart and probes pixels at
 * positions those widgets report, such as bar rectangles, the donut centre and radii, and revenue
 * points. sixMonths supplies one fixed series shared by the bar and cash-flow tests. isNiceStep
 * checks the 1-2-5 step rule the tick tests require over many ranges. The cash-flow test changes
 * the global Theme accent and clears it again at its end.
 */
#include "KitSupport.h"

#include "kestova/components/CashFlowChart.h"
#include "kestova/components/ChartMath.h"
#include "kestova/components/RevenueBars.h"
#include "kestova/components/SpendDonut.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kestova;
using namespace kestova::test;

namespace {

// Six months of fixed revenue and spend. Revenue is highest in the last month (12500), which makes
// that bar the tallest and gives the cash-flow chart a tick ceiling of 14000.
QList<MonthPoint> sixMonths()
{
    const char *labels[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    const double rev[] = {4200, 6100, 5200, 8800, 7600, 12500};
    const double spend[] = {3100, 2900, 4400, 3900, 5100, 4800};
    QList<MonthPoint> series;
    for (int i = 0; i < 6; ++i) {
        MonthPoint p;
        p.m = QStringLiteral("2026-0%1").arg(i + 1);
        p.label = QString::fromLatin1(labels[i]);
        p.rev = rev[i];
        p.spend = spend[i];
        series.append(p);
    }
    return series;
}

// Splits the step into mantissa × power of ten. For 2000 the power is 1000 and the mantissa is 2.
// For 0.2, log10 is about -0.699, its floor is -1, the power is 0.1 and the mantissa is 2. The
// step must be positive for log10 to be defined.
bool isNiceStep(double step)
{
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / power;
    // The 1e-9 tolerance absorbs floating-point error from the division, such as 0.2 / 0.1 not
    // coming out as exactly 2.
    return std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9;
}

} // namespace

TEST(ChartRules, ThousandsLabels)
{
    const struct {
        double value;
        const char *label;
    } rows[] = {
        {12500, "$13k"}, {2400, "$2k"},  {0, "$0k"},      {1500000, "$1500k"}, {500, "$1k"},
        {499, "$0k"},    {-500, "$-1k"}, {-2400, "$-2k"}, {999999, "$1000k"},
    };
    // The rows show the value divided by 1000 and rounded with halves away from zero (500 gives
    // 1k, 499 gives 0k, -500 gives -1k), with no digit grouping (1500k).
    for (const auto &row : rows)
        EXPECT_EQ(ChartMath::thousandsLabel(row.value), QString::fromLatin1(row.label)) << row.value;
    // NaN gives an empty label rather than text.
    EXPECT_EQ(ChartMath::thousandsLabel(std::nan("")), QString());
}

TEST(ChartRules, DonutTotalAndMonthInitials)
{
    // The total is rounded to whole dollars with comma grouping; 999999.49 rounds down to
    // $999,999, and NaN is shown as $0.
    EXPECT_EQ(ChartMath::donutTotalText(1234.5), QStringLiteral("$1,235"));
    EXPECT_EQ(ChartMath::donutTotalText(0), QStringLiteral("$0"));
    EXPECT_EQ(ChartMath::donutTotalText(999999.49), QStringLiteral("$999,999"));
    EXPECT_EQ(ChartMath::donutTotalText(2.5), QStringLiteral("$3")); // halves away from zero
    EXPECT_EQ(ChartMath::donutTotalText(std::nan("")), QStringLiteral("$0"));

    // The initial is the first letter, so months sharing a first letter look alike, and an empty
    // name gives an empty initial.
    EXPECT_EQ(ChartMath::monthInitial(QStringLiteral("Jun")), QStringLiteral("J"));
    EXPECT_EQ(ChartMath::monthInitial(QStringLiteral("Jul")), QStringLiteral("J"));
    EXPECT_EQ(ChartMath::monthInitial(QStringLiteral("Sep")), QStringLiteral("S"));
    EXPECT_EQ(ChartMath::monthInitial(QString()), QString());
}

TEST(ChartRules, NiceTicks)
{
    const struct {
        double low, high;
        double lower, upper, step;
    } rows[] = {
        {0, 2400, 0, 2500, 500},      {0, 12500, 0, 14000, 2000}, {0, 100, 0, 100, 20},
        {-300, 900, -400, 1000, 200}, {0, 1, 0, 1, 0.2},          {0, 1500000, 0, 1600000, 200000},
        {800, 950, 0, 1000, 200},     {-50, -10, -50, 0, 10},
    };
    for (const auto &row : rows) {
        const ChartMath::Ticks t = ChartMath::niceTicks(row.low, row.high);
        EXPECT_DOUBLE_EQ(t.lower, row.lower) << row.low << ".." << row.high;
        EXPECT_DOUBLE_EQ(t.upper, row.upper) << row.low << ".." << row.high;
        EXPECT_DOUBLE_EQ(t.step, row.step) << row.low << ".." << row.high;
        EXPECT_DOUBLE_EQ(t.values.first(), t.lower);
        EXPECT_DOUBLE_EQ(t.values.last(), t.upper);
    }
    // Flat data: one tick.
    const ChartMath::Ticks flat = ChartMath::niceTicks(0, 0);
    // Flat data still gives an upper bound above the lower one, so the axis keeps a nonzero span
    // while showing the single tick 0.
    EXPECT_EQ(flat.values, QList<double>{0});
    EXPECT_GT(flat.upper, flat.lower);
    // Any range: zero is a tick, steps are 1, 2 or 5 times a power of ten,
    // the data lies inside, and there are neither too few nor too many.
    for (double high : {3.0, 17.0, 99.0, 640.0, 1001.0, 7777.0, 48000.0, 123456.0, 9.9e6}) {
        for (double low : {0.0, -high / 3}) {
            const ChartMath::Ticks t = ChartMath::niceTicks(low, high);
            EXPECT_TRUE(isNiceStep(t.step)) << t.step;
            EXPECT_LE(t.lower, low);
            EXPECT_GE(t.upper, high);
            EXPECT_TRUE(std::any_of(t.values.begin(), t.values.end(), [](double v) { return v == 0; }));
            EXPECT_GE(t.values.size(), 3);
            EXPECT_LE(t.values.size(), 12);
        }
    }
}

TEST(ChartRules, MonotoneCurveNeverOvershoots)
{
    // Two points: a straight line.
    const auto line = ChartMath::monotoneSegments({{0, 0}, {3, 6}});
    ASSERT_EQ(line.size(), 1);
    EXPECT_EQ(line[0].control1, QPointF(1, 2));
    EXPECT_EQ(line[0].control2, QPointF(2, 4));

    // A peak is flat at its top; a flat run stays flat.
    const auto peak = ChartMath::monotoneSegments({{0, 0}, {1, 10}, {2, 0}, {3, 0}, {4, 5}});
    ASSERT_EQ(peak.size(), 4);
    EXPECT_DOUBLE_EQ(peak[0].control2.y(), 10);
    EXPECT_DOUBLE_EQ(peak[1].control1.y(), 10);
    EXPECT_DOUBLE_EQ(peak[2].control1.y(), 0);
    EXPECT_DOUBLE_EQ(peak[2].control2.y(), 0);

    // Control points stay within each segment's own range, for any data.
    const QList<QList<QPointF>> series{
        {{0, 4200}, {1, 6100}, {2, 5200}, {3, 8800}, {4, 7600}, {5, 12500}},
        {{0, 0}, {1, 1}, {2, 100}, {3, 101}, {4, 102}},
        {{0, 5}, {1, -3}, {2, 40}, {3, 39}, {4, 0}},
    };
    for (const QList<QPointF> &points : series) {
        const auto segments = ChartMath::monotoneSegments(points);
        // There is one segment per pair of neighbouring points.
        ASSERT_EQ(segments.size(), points.size() - 1);
        for (const ChartMath::CubicSegment &s : segments) {
            // The 1e-9 slack lets floating-point error sit just outside the segment's y range
            // without failing.
            const double lo = qMin(s.start.y(), s.end.y()) - 1e-9;
            const double hi = qMax(s.start.y(), s.end.y()) + 1e-9;
            EXPECT_GE(s.control1.y(), lo);
            EXPECT_LE(s.control1.y(), hi);
            EXPECT_GE(s.control2.y(), lo);
            EXPECT_LE(s.control2.y(), hi);
            // Control x values must strictly increase within a segment.
            EXPECT_LT(s.control1.x(), s.control2.x());
        }
    }
    // A single point gives no segments, and no points give an empty path.
    EXPECT_TRUE(ChartMath::monotoneSegments({{1, 1}}).isEmpty());
    EXPECT_TRUE(ChartMath::monotonePath({}).isEmpty());
}

TEST(ChartRules, RoundedTopsAndGappedSectors)
{
    // A 20×50 bar with radius 6: points near both top corners fall outside the rounding, the
    // bottom corners are square and inside, and the top middle is inside.
    const QPainterPath bar = ChartMath::roundedTopBar(QRectF(0, 0, 20, 50), 6);
    EXPECT_FALSE(bar.contains(QPointF(0.3, 0.3)));
    EXPECT_FALSE(bar.contains(QPointF(19.7, 0.3)));
    EXPECT_TRUE(bar.contains(QPointF(0.3, 49.7)));
    EXPECT_TRUE(bar.contains(QPointF(19.7, 49.7)));
    EXPECT_TRUE(bar.contains(QPointF(10, 0.3)));
    // A bar lower than its radius is rounded no more than its height.
    EXPECT_FALSE(ChartMath::roundedTopBar(QRectF(0, 0, 20, 2), 6).isEmpty());
    EXPECT_TRUE(ChartMath::roundedTopBar(QRectF(0, 0, 20, 0), 6).isEmpty());

    // Only positive values count toward the total, here 4. Slice 0 ends at 1/4 of 2π = π/2 and
    // slice 1 at 2π. The zero and negative slices start and end at the same angle. If -2 were
    // counted, the total would be 2 and slice 0 would end at π.
    const auto angles = ChartMath::sliceAngles({1, 3, 0, -2});
    ASSERT_EQ(angles.size(), 4);
    EXPECT_DOUBLE_EQ(angles[0].second, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(angles[1].second, 2 * std::numbers::pi);
    EXPECT_EQ(angles[2].first, angles[2].second);
    EXPECT_EQ(angles[3].first, angles[3].second);

    // Two halves with a gap of 1.5 between them at twelve o'clock.
    const QPointF c(100, 100);
    // Inner radius 50 and outer radius 80, from angle 0 to π with 0.75 taken off each end.
    // (165,100) lies at radius 65 to the right and is inside. At radius 65 straight up, x 100 and
    // x 99 are outside, while x 101.5, 1.5 to the right, is inside.
    const QPainterPath right = ChartMath::annularSector(c, 50, 80, 0, std::numbers::pi, 0.75);
    EXPECT_TRUE(right.contains(QPointF(165, 100)));
    EXPECT_FALSE(right.contains(QPointF(100, 35)));
    EXPECT_FALSE(right.contains(QPointF(99, 35)));
    EXPECT_TRUE(right.contains(QPointF(101.5, 35)));
    // An arc of 0.001 radians with gap 5 leaves nothing to draw, so the path is empty.
    EXPECT_TRUE(ChartMath::annularSector(c, 50, 80, 0, 0.001, 5).isEmpty());
}

TEST(RevenueBars, LastMonthFullGreenOthersPale)
{
    const QList<MonthPoint> series = sixMonths();
    EXPECT_EQ(RevenueBars::paleGreen(), mixOklab(rgbComponents(QStringLiteral("#1f6f5c")),
                                                 rgbComponents(QStringLiteral("#ffffff")), 0.55));
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(RevenueBars::barColor(series, i), RevenueBars::paleGreen());
    EXPECT_EQ(RevenueBars::barColor(series, 5), Palette::green());
    // A one-month series has its only bar full green, because it is also the last.
    EXPECT_EQ(RevenueBars::barColor(series.mid(2, 1), 0), Palette::green());

    RevenueBars bars(series);
    const QImage image = render(bars, QSize(360, 150));
    EXPECT_EQ(bars.height(), 150);
    const QList<QRectF> rects = bars.barRects();
    ASSERT_EQ(rects.size(), 6);
    // At width 360 each of the six months gets a 60-wide slot, and the bar takes 55% of it.
    EXPECT_NEAR(rects[0].width(), 60 * 0.55, 1e-9);
    EXPECT_LT(rects[5].top(), rects[0].top()); // the tallest month
    const QPointF last = rects[5].center();
    const QPointF first = rects[0].center();
    EXPECT_EQ(image.pixelColor(last.toPoint()), Palette::green());
    EXPECT_TRUE(near(image.pixelColor(first.toPoint()), RevenueBars::paleGreen(), 1));
    // The top corners are rounded off, the bottom ones square.
    const QRect r = rects[5].toAlignedRect();
    // The bar's top-left pixel is not green because the top corners are rounded off.
    EXPECT_FALSE(near(image.pixelColor(r.left(), r.top()), Palette::green(), 10));
    EXPECT_TRUE(
        near(image.pixelColor(int(rects[5].left()) + 1, int(rects[5].bottom()) - 1), Palette::green(), 10));
    // Month initials below the bars.
    EXPECT_GT(countNear(image, Palette::inkMuted(), 40, QRect(0, int(bars.plotRect().bottom()) + 2, 360, 30)),
              5);

    // With no data there are no bar rectangles, and rendering must still complete.
    RevenueBars empty;
    EXPECT_TRUE(empty.barRects().isEmpty());
    render(empty, QSize(360, 150));
}

TEST(SpendDonut, SectorsInCategoryColoursWithTotalInTheMiddle)
{
    // The two equal slices make two half rings, with the total text rounded from 1234.5.
    QList<CategorySlice> cats{{QStringLiteral("Travel"), 500, 50}, {QStringLiteral("Office"), 500, 50}};
    SpendDonut donut(cats, 1234.5);
    EXPECT_EQ(donut.totalText(), QStringLiteral("$1,235"));
    const QImage image = render(donut, QSize(300, 180));
    EXPECT_EQ(donut.height(), 180);
    const QPointF c = donut.center();
    // mid is the radius halfway through the ring's thickness, so probes there land inside a
    // sector.
    const qreal mid = (donut.outerRadius() + donut.innerRadius()) / 2;
    // First slice clockwise from twelve o'clock: the right half.
    EXPECT_EQ(image.pixelColor(QPointF(c.x() + mid, c.y()).toPoint()),
              categoryColor(QStringLiteral("Travel")));
    EXPECT_EQ(image.pixelColor(QPointF(c.x() - mid, c.y()).toPoint()),
              categoryColor(QStringLiteral("Office")));
    // The gap at twelve o'clock.
    const QColor atGap = image.pixelColor(QPointF(c.x(), c.y() - mid).toPoint());
    // At twelve o'clock the pixel must not be an opaque Travel-coloured pixel, which shows the gap
    // between the two halves.
    EXPECT_FALSE(near(atGap, categoryColor(QStringLiteral("Travel")), 10) && atGap.alpha() == 255);
    // "Total" and the figure in the middle.
    EXPECT_GT(countNear(image, Palette::ink(), 40, QRect(int(c.x()) - 40, int(c.y()) - 20, 80, 40)), 10);

    SpendDonut empty({}, 0);
    EXPECT_EQ(empty.totalText(), QStringLiteral("$0"));
    const QImage emptyImage = render(empty, QSize(300, 180));
    // With no categories no sector colour appears, yet the $0 total is still drawn in ink.
    EXPECT_EQ(countNear(emptyImage, categoryColor(QStringLiteral("Travel")), 3), 0);
    EXPECT_GT(countNear(emptyImage, Palette::ink(), 40), 10);

    // One category is the whole ring.
    SpendDonut single({{QStringLiteral("Hardware"), 80, 100}}, 80);
    const QImage singleImage = render(single, QSize(300, 180));
    // With one category even twelve o'clock is coloured, so no gap is cut.
    EXPECT_EQ(singleImage.pixelColor(QPointF(single.center().x(), single.center().y() - mid).toPoint()),
              categoryColor(QStringLiteral("Hardware")));
}

TEST(CashFlowChart, LinesAreaMarkerAndAxisFollowTheAccent)
{
    Theme &theme = Theme::current();
    // The accent is set on the shared Theme object, so it must be cleared at the end of the test.
    theme.setManualAccent(QStringLiteral("#c0392b"));
    const QColor accent = colorFromHex(QStringLiteral("#c0392b"));
    ASSERT_EQ(theme.accentColor(), accent);

    CashFlowChart chart(sixMonths());
    EXPECT_EQ(chart.minimumHeight(), 240);
    const ChartMath::Ticks ticks = chart.yTicks();
    // The largest revenue value is 12500, which gives a tick ceiling of 14000, as in the 0..12500
    // tick row.
    EXPECT_EQ(ticks.upper, 14000);
    QImage image = render(chart, QSize(480, 260));
    const QPoint marker = chart.revenuePoint(5).toPoint();
    // The last revenue point's marker is drawn in the accent colour.
    EXPECT_EQ(image.pixelColor(marker), accent);
    EXPECT_GT(countNear(image, Palette::green(), 20), 30);
    EXPECT_GT(countNear(image, Palette::line(), 2), 100);
    // The leading axis labels.
    EXPECT_GT(countNear(image, Palette::inkMuted(), 40, QRect(0, 0, int(chart.plotRect().left()), 260)), 10);
    // The area under the revenue line is a faint accent.
    const QPointF below = (chart.revenuePoint(3) + QPointF(0, 30));
    const QColor area = image.pixelColor(below.toPoint());
    EXPECT_GT(area.red(), area.blue());

    theme.setManualAccent(QStringLiteral("#2255cc"));
    // processEvents runs the pending events so the chart repaints with the new accent before it is
    // grabbed, using the same marker position.
    QCoreApplication::processEvents();
    image = chart.grab().toImage();
    EXPECT_EQ(image.pixelColor(marker), colorFromHex(QStringLiteral("#2255cc")));
    // The green line stays green, because only accent-tied parts follow the theme change.
    EXPECT_GT(countNear(image, Palette::green(), 20), 30);
    theme.setManualAccent(std::nullopt);

    CashFlowChart empty;
    // A chart with no data still draws something, such as its axis and grid.
    EXPECT_FALSE(isBlank(render(empty, QSize(480, 240))));
}
