/*
 * Checks the card-style widgets (screen header, shrinking label, stat card, sparkline and KPI
 * card) by building each one and rendering it at chosen sizes with the KitSupport render helper.
 * It then asserts on child geometry, fonts, palette colours and counts of near-matching pixels.
 * Each geometry check comes after a render at the width being tested. ShrinkingLabel's scale rule
 * is tested on its own first. It is then tested again through the figure labels inside StatCard
 * and KPICard, whose shrunk fonts stop at 60% of full size.
 */
#include "KitSupport.h"

#include "kestova/components/DeltaChip.h"
#include "kestova/components/KPICard.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/ShrinkingLabel.h"
#include "kestova/components/Sparkline.h"
#include "kestova/components/StatCard.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Palette.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

TEST(ScreenHeader, ControlsBesideTheTitleOrBelowIt)
{
    auto *button = StyledButton::accent(QStringLiteral("New budget"));
    ScreenHeader header(QStringLiteral("Budgets"),
                        QStringLiteral("Monthly caps per category, with what is left of each this month."),
                        button);
    EXPECT_EQ(header.titleLabel()->font().pixelSize(), 27);
    EXPECT_EQ(header.titleLabel()->palette().color(QPalette::WindowText), Palette::ink());
    EXPECT_EQ(header.subtitleLabel()->palette().color(QPalette::WindowText), Palette::inkSecondary());

    // The height comes from heightForWidth(900), so the header gets exactly the height it asks for
    // at that width and side-by-side mode can be chosen.
    const QImage wide = render(header, QSize(900, header.heightForWidth(900)));
    EXPECT_TRUE(header.isSideBySide());
    // QRect::right() is left + width - 1, so 899 means the button sits flush with the header's
    // right edge at width 900.
    EXPECT_EQ(button->geometry().right(), 899);
    // Bottom edges aligned.
    EXPECT_EQ(button->geometry().bottom(), header.subtitleLabel()->mapTo(&header, QPoint(0, 0)).y() +
                                               header.subtitleLabel()->height() - 1);
    EXPECT_FALSE(isBlank(wide));

    const int narrowWidth = 200;
    // This is an ASSERT so the stacked branch is really exercised; if 200 pixels still fit side by
    // side, the checks below would test the wrong layout.
    ASSERT_FALSE(header.fitsSideBySide(narrowWidth));
    render(header, QSize(narrowWidth, header.heightForWidth(narrowWidth)));
    EXPECT_FALSE(header.isSideBySide());
    const QRect subtitle(header.subtitleLabel()->mapTo(&header, QPoint(0, 0)),
                         header.subtitleLabel()->size());
    EXPECT_EQ(button->x(), 0);
    // subtitle.bottom() + 1 is the first row under the subtitle, so the stacked button starts 12
    // pixels below it, at the left edge.
    EXPECT_EQ(button->y(), subtitle.bottom() + 1 + 12);
    // The subtitle wraps instead of being cut.
    EXPECT_GT(subtitle.height(), header.subtitleLabel()->fontMetrics().height() * 3 / 2);
    // The height from heightForWidth(200) must include the stacked button, not just the title
    // block.
    EXPECT_GE(header.height(), button->geometry().bottom() + 1);
}

TEST(ScreenHeader, WithoutControlsIsJustTheTitleBlock)
{
    ScreenHeader header(QStringLiteral("Receipts"),
                        QStringLiteral("Drop receipts to read them on this device."));
    // With nothing to place beside the title, even a 50-pixel width counts as fitting side by
    // side.
    EXPECT_TRUE(header.fitsSideBySide(50));
    render(header, QSize(600, header.heightForWidth(600)));
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("Receipts"));
    // The subtitle starts 7 pixels below the title's own height, with the title at the top.
    EXPECT_EQ(header.subtitleLabel()->mapTo(&header, QPoint(0, 0)).y(), header.titleLabel()->height() + 7);
}

TEST(ShrinkingLabel, ShrinksToSixtyPercentThenCuts)
{
    // The third argument is the floor. A first width of 100 that fits in 120 keeps scale 1. In 80
    // the scale is 80/100 = 0.8. In 30 the ratio 0.3 is under the floor, so the result clamps to
    // 0.6.
    EXPECT_EQ(ShrinkingLabel::fittedScale(100, 120, 0.6), 1.0);
    EXPECT_DOUBLE_EQ(ShrinkingLabel::fittedScale(100, 80, 0.6), 0.8);
    EXPECT_DOUBLE_EQ(ShrinkingLabel::fittedScale(100, 30, 0.6), 0.6);

    QFont font = QFont();
    font.setPixelSize(23);
    ShrinkingLabel label(QStringLiteral("$1,234,567.89"), font, Qt::black);
    const int full = label.sizeHint().width();
    label.resize(full, label.sizeHint().height());
    EXPECT_EQ(label.shownFont().pixelSize(), 23);
    EXPECT_EQ(label.shownText(), label.text());
    // At 80% of the natural width the font shrinks below 23 but stays at or above the 14-pixel
    // floor, and the text still fits whole.
    label.resize(full * 8 / 10, label.sizeHint().height());
    EXPECT_LT(label.shownFont().pixelSize(), 23);
    EXPECT_GE(label.shownFont().pixelSize(), 14);
    EXPECT_EQ(label.shownText(), label.text());
    // A third of the width needs a scale under 0.6, so the font stops at the floor and the text is
    // elided instead.
    label.resize(full / 3, label.sizeHint().height());
    EXPECT_EQ(label.shownFont().pixelSize(), 14); // ceil(23 × 0.6)
    EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026)));
}

TEST(StatCard, FigureCaptionAndOptionalNote)
{
    StatCard plain(QStringLiteral("Outstanding"), QStringLiteral("$4,200.00"));
    // Without a third argument no note is stored and no sub label widget is created at all.
    EXPECT_FALSE(plain.sub());
    EXPECT_EQ(plain.subLabel(), nullptr);
    EXPECT_EQ(plain.look().valueColor, Palette::ink());
    EXPECT_EQ(plain.look().labelColor, Palette::inkMuted());
    EXPECT_EQ(plain.look().border, Palette::line());
    StatCard noted(QStringLiteral("Outstanding"), QStringLiteral("$4,200.00"), QStringLiteral("3 invoices"));
    EXPECT_EQ(noted.sub(), QStringLiteral("3 invoices"));
    EXPECT_EQ(noted.subLabel()->palette().color(QPalette::WindowText), Palette::inkMuted());
    EXPECT_GT(noted.sizeHint().height(), plain.sizeHint().height());

    const QImage image = render(plain, QSize(240, plain.sizeHint().height()));
    // The top pixel row is the border colour and row 3 is already the surface fill, so the border
    // is thinner than three pixels there.
    EXPECT_EQ(image.pixelColor(120, 0), Palette::line());
    EXPECT_EQ(image.pixelColor(120, 3), Palette::surface());
    EXPECT_EQ(plain.valueLabel()->x(), 20);
    EXPECT_EQ(plain.valueLabel()->font().pixelSize(), 23);
    EXPECT_GT(countNear(image, Palette::ink(), 40), 10);

    // A figure too wide for its card shrinks before it is cut.
    StatCard big(QStringLiteral("Overdue"), QStringLiteral("$1,234,567.89"));
    render(big, QSize(150, big.sizeHint().height()));
    // A 150-wide card leaves 110 for the figure, which is 20 pixels of inset on each side,
    // matching the x of 20 checked above.
    EXPECT_EQ(big.valueLabel()->width(), 110);
    EXPECT_LT(big.valueLabel()->shownFont().pixelSize(), 23);
    EXPECT_GE(big.valueLabel()->shownFont().pixelSize(), 14);

    // A single-colour gradient fills with that colour, not white.
    StatCard::Look look;
    // A gradient with a single stop must fill with that colour, which the pixel near the right
    // edge at (230, 5) confirms.
    look.gradient = QList<QColor>{colorFromHex(QStringLiteral("#e7f1ec"))};
    look.valueColor = colorFromHex(QStringLiteral("#154f3d"));
    StatCard tinted(QStringLiteral("Paid this month"), QStringLiteral("$900.00"), std::nullopt, look);
    const QImage tintedImage = render(tinted, QSize(240, tinted.sizeHint().height()));
    EXPECT_EQ(tintedImage.pixelColor(230, 5), colorFromHex(QStringLiteral("#e7f1ec")));
    EXPECT_EQ(tinted.valueLabel()->color(), look.valueColor);
}

TEST(Sparkline, ParsesSampleTextLeniently)
{
    // sparkPoints reads space-separated "x,y" pairs. A pair with three fields or a non-numeric
    // field is dropped, extra spaces and an empty field ("2,,3") are tolerated, and NaN or
    // infinity rejects the pair.
    EXPECT_EQ(sparkPoints(QStringLiteral("1,2 3,4")), (QList<QPointF>{{1, 2}, {3, 4}}));
    EXPECT_EQ(sparkPoints(QStringLiteral("1,2,3 a,1 5,6")), (QList<QPointF>{{5, 6}}));
    EXPECT_EQ(sparkPoints(QStringLiteral("  7.5,1   2,,3 ")), (QList<QPointF>{{7.5, 1}, {2, 3}}));
    EXPECT_TRUE(sparkPoints(QString()).isEmpty());
    EXPECT_TRUE(sparkPoints(QStringLiteral("nan,1 inf,2")).isEmpty());

    ASSERT_EQ(sampleSparkUp().size(), 8);
    ASSERT_EQ(sampleSparkDown().size(), 8);
    // Scaling maps x across the full 80 width and flips y so larger values sit higher. The first
    // sample lands at the bottom (y 22), and the last sits 4/30 of the value range below the top,
    // about 2.93 pixels. For the falling sample that fraction is 28/30.
    const QList<QPointF> up = Sparkline::scaled(sampleSparkUp(), QSizeF(80, 22));
    EXPECT_EQ(up.first(), QPointF(0, 22));
    EXPECT_DOUBLE_EQ(up.last().x(), 80);
    EXPECT_DOUBLE_EQ(up.last().y(), 4.0 / 30 * 22);
    EXPECT_EQ(Sparkline::scaled(sampleSparkDown(), QSizeF(80, 22)).last(), QPointF(80, 28.0 / 30 * 22));
}

TEST(Sparkline, DrawsOnlyWithTwoPointsOrMore)
{
    const QColor green = Palette::green();
    Sparkline empty({}, green);
    Sparkline single({QPointF(10, 10)}, green);
    // Neither an empty series nor a single point draws any line pixels.
    EXPECT_EQ(countNear(render(empty, QSize(80, 22)), green, 10), 0);
    EXPECT_EQ(countNear(render(single, QSize(80, 22)), green, 10), 0);
    Sparkline line(sampleSparkUp(), green);
    const QImage image = render(line, QSize(80, 22));
    EXPECT_GT(countNear(image, green, 10), 40);
    // Rising: drawn low at the left and high at the right.
    EXPECT_GT(countNear(image, green, 10, QRect(0, 16, 6, 6)), 0);
    EXPECT_GT(countNear(image, green, 10, QRect(74, 0, 6, 7)), 0);
}

TEST(KPICard, CaptionFigureBadgeAndTrend)
{
    KPISpec spec;
    spec.label = QStringLiteral("Revenue");
    spec.value = QStringLiteral("$12,480.00");
    spec.sub = QStringLiteral("this month");
    spec.delta = QStringLiteral("8%");
    spec.arrow = QStringLiteral("\u2191");
    spec.spark = sampleSparkUp();
    spec.sparkColor = Palette::green();
    // The copy is taken before any card is built, so later it can differ from spec only in
    // positive.
    KPISpec other = spec;
    // Each default-constructed KPISpec gets its own id.
    EXPECT_NE(KPISpec().id, KPISpec().id);

    KPICard card(spec);
    EXPECT_EQ(card.radius(), 16);
    // spec never sets positive, so the delta chip gets the neutral tint; setting it to false
    // further down gives the caution tint.
    EXPECT_EQ(card.deltaChip()->background(), Palette::neutralTint());
    EXPECT_EQ(card.sparkline()->size(), QSize(80, 22));
    EXPECT_EQ(card.valueLabel()->font().pixelSize(), 29);
    EXPECT_EQ(card.captionLabel()->palette().color(QPalette::WindowText), Palette::inkSecondary());
    EXPECT_EQ(card.subLabel()->palette().color(QPalette::WindowText), Palette::inkMuted());

    const QImage image = render(card, QSize(300, card.sizeHint().height()));
    EXPECT_FALSE(isBlank(image));
    // The caption starts 16 pixels in, the same inset that keeps the chip and sparkline right
    // edges at 300 - 16 - 1.
    EXPECT_EQ(card.captionLabel()->pos(), QPoint(16, card.captionLabel()->y()));
    EXPECT_EQ(card.deltaChip()->geometry().right(), 300 - 16 - 1);
    EXPECT_EQ(card.sparkline()->geometry().right(), 300 - 16 - 1);
    // The sparkline's bottom is aligned with the sub label's bottom.
    EXPECT_EQ(card.sparkline()->geometry().bottom(), card.subLabel()->geometry().bottom());
    EXPECT_GT(countNear(image, Palette::green(), 10), 30);
    // The top pixel row at mid-width is the card's border colour.
    EXPECT_EQ(image.pixelColor(150, 0), Palette::line());

    // A seven-figure amount in a narrow column shrinks, then is cut short.
    KPISpec wide = spec;
    wide.value = QStringLiteral("$12,345,678,901.23");
    KPICard narrow(wide);
    render(narrow, QSize(150, narrow.sizeHint().height()));
    // The card width is streamed into the failure message, because the shrink result depends on
    // how wide the 150-pixel render actually left the card.
    EXPECT_EQ(narrow.valueLabel()->shownFont().pixelSize(), 18) << narrow.width(); // ceil(29 × 0.6)
    EXPECT_TRUE(narrow.valueLabel()->shownText().endsWith(QChar(0x2026)));

    other.positive = false;
    KPICard bad(other);
    EXPECT_EQ(bad.deltaChip()->background(), Palette::cautionTint());
}
