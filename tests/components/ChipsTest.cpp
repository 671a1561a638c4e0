/*
 * Checks the small chip and label widgets: which background and text colour pair each one picks
 * for its input, and that the rendered capsule, square or dot shows those colours. ToneHex holds
 * one expected pair as hex text. expectTone compares a Pill's background and foreground with it,
 * so StatusPill, DueChip and FrequencyChip are all checked through their Pill interface.
 * Table-driven tests list inputs with expected text and tone, and the rendering tests then probe a
 * few pixels or count near-matching ones.
 */
#include "KitSupport.h"

#include "kestova/components/CardTitle.h"
#include "kestova/components/CategoryDot.h"
#include "kestova/components/ChipTone.h"
#include "kestova/components/DeltaChip.h"
#include "kestova/components/DueChip.h"
#include "kestova/components/FrequencyChip.h"
#include "kestova/components/InitialChip.h"
#include "kestova/components/Pill.h"
#include "kestova/components/StatusPill.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Palette.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

struct ToneHex {
    const char *background;
    const char *text;
};
// Five tone pairs shared by every chip test below. Each pair is a background and a text colour in
// hex.
constexpr ToneHex success{"#e7f1ec", "#154f3d"};
constexpr ToneHex warning{"#f4eede", "#8a6b1f"};
constexpr ToneHex caution{"#f6e7e0", "#9a4f30"};
constexpr ToneHex danger{"#f7e0e0", "#a3302f"};
constexpr ToneHex neutral{"#ebedf2", "#686d78"};

// Each failure prints the pill's text so the failing table row can be found.
void expectTone(const Pill &pill, ToneHex tone)
{
    EXPECT_EQ(pill.background(), colorFromHex(QString::fromLatin1(tone.background)))
        << pill.text().toStdString();
    EXPECT_EQ(pill.foreground(), colorFromHex(QString::fromLatin1(tone.text))) << pill.text().toStdString();
}

} // namespace

TEST(StatusPill, ToneFollowsTheExactStatusText)
{
    // Tones match only exact, case-sensitive status text: "review" and three ASCII dots stay
    // neutral, while "Parsing" with the single ellipsis character gets the neutral tone from its
    // own entry.
    const struct {
        QString status;
        ToneHex tone;
    } rows[] = {
        {QStringLiteral("Review"), warning},
        {QStringLiteral("Parsed"), success},
        {QStringLiteral("Reconciled"), success},
        {QStringLiteral("AI Enhanced"), success},
        {QString::fromUtf8("Parsing\u2026"), neutral},
        {QStringLiteral("Pending"), neutral},
        {QStringLiteral("Needs Attention"), danger},
        {QStringLiteral("Scan Failed"), warning},
        {QStringLiteral("Unreadable"), caution},
        // Near misses and the ledger's own statuses stay neutral.
        {QStringLiteral("review"), neutral},
        {QStringLiteral("Parsing..."), neutral},
        {QStringLiteral("Posted"), neutral},
        {QStringLiteral("Processing"), neutral},
        {QStringLiteral("Possible Duplicate"), neutral},
        {QString(), neutral},
    };
    for (const auto &row : rows) {
        StatusPill pill(row.status);
        EXPECT_EQ(pill.text(), row.status);
        expectTone(pill, row.tone);
    }
}

TEST(StatusPill, RendersItsCapsuleAndText)
{
    StatusPill pill(QStringLiteral("Needs Attention"));
    EXPECT_EQ(pill.font().pixelSize(), 12);
    EXPECT_EQ(pill.font().weight(), QFont::DemiBold);
    const QImage image = render(pill);
    EXPECT_EQ(image.size(), pill.sizeHint());
    const QColor fill = colorFromHex(QStringLiteral("#f7e0e0"));
    // The capsule: filled in the middle of the edges, rounded at the corners.
    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 1), fill, 2));
    EXPECT_FALSE(near(image.pixelColor(0, 0), fill, 2));
    EXPECT_GT(countNear(image, colorFromHex(QStringLiteral("#a3302f")), 40), 10);
}

TEST(Pill, LongTextStaysOnOneLineShortened)
{
    Pill pill(QStringLiteral("A category name far too long for the little room it gets"));
    const int height = pill.sizeHint().height();
    // A 90-wide render forces the long text to be elided to one line at the pill's usual height.
    const QImage image = render(pill, QSize(90, height));
    EXPECT_EQ(image.height(), height);
    EXPECT_TRUE(pill.shownText().endsWith(QChar(0x2026)));
    // minimumSizeHint is below 90, so layouts may squeeze the pill this narrow.
    EXPECT_LT(pill.minimumSizeHint().width(), 90);
    // Full width: the text is shown whole.
    pill.resize(pill.sizeHint());
    EXPECT_EQ(pill.shownText(), pill.text());
    // Padding is what the caller asked for.
    Pill padded(QStringLiteral("x"), Qt::red, Qt::white, std::nullopt, 20, 8);
    Pill tight(QStringLiteral("x"), Qt::red, Qt::white, std::nullopt, 0, 0);
    // The horizontal padding is 20 and the vertical padding is 8, so the sizes differ by 2×20 = 40
    // and 2×8 = 16.
    EXPECT_EQ(padded.sizeHint() - tight.sizeHint(), QSize(40, 16));
}

TEST(DueChip, TextAndToneByDaysLeft)
{
    const struct {
        int day;
        const char *text;
        ToneHex tone;
    } rows[] = {
        {3, "in 3d", caution}, {4, "in 4d", warning},   {7, "in 7d", warning},   {8, "in 8d", neutral},
        {0, "in 0d", caution}, {-2, "in -2d", caution}, {30, "in 30d", neutral},
    };
    for (const auto &row : rows) {
        DueChip chip(row.day);
        EXPECT_EQ(chip.text(), QString::fromLatin1(row.text));
        expectTone(chip, row.tone);
        EXPECT_EQ(chip.hPad(), 9);
        EXPECT_EQ(chip.vPad(), 4);
    }
    DueChip chip(2);
    EXPECT_FALSE(isBlank(render(chip)));
}

TEST(FrequencyChip, StoredTextAlwaysNeutral)
{
    const struct {
        RenewalFrequency frequency;
        const char *text;
    } rows[] = {
        {RenewalFrequency::Weekly, "Weekly"},
        {RenewalFrequency::Monthly, "Monthly"},
        {RenewalFrequency::Quarterly, "Quarterly"},
        {RenewalFrequency::Yearly, "Yearly"},
        {RenewalFrequency::Every2Years, "Every 2 Years"},
        {RenewalFrequency::Every3Years, "Every 3 Years"},
        {RenewalFrequency::Every4Years, "Every 4 Years"},
        {RenewalFrequency::Every5Years, "Every 5 Years"},
        {RenewalFrequency::Custom, "Custom"},
    };
    // Each frequency shows its stored label, and every one of them is neutral.
    for (const auto &row : rows) {
        FrequencyChip chip(row.frequency);
        EXPECT_EQ(chip.text(), QString::fromLatin1(row.text));
        expectTone(chip, neutral);
    }
}

TEST(DeltaChip, ToneFromPositiveAbsentIsNeutral)
{
    const struct {
        std::optional<bool> positive;
        ToneHex tone;
    } rows[] = {{true, success}, {false, caution}, {std::nullopt, neutral}};
    for (const auto &row : rows) {
        DeltaChip chip(QStringLiteral("12%"), QStringLiteral("\u2191"), row.positive);
        EXPECT_EQ(chip.background(), colorFromHex(QString::fromLatin1(row.tone.background)));
        EXPECT_EQ(chip.foreground(), colorFromHex(QString::fromLatin1(row.tone.text)));
        const QImage image = render(chip);
        // Row 1 at mid-width shows the background, and more than five pixels near the text colour
        // show that the arrow and label are drawn.
        EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 1), chip.background(), 2));
        EXPECT_GT(countNear(image, chip.foreground(), 50), 5);
    }
    // Padding 9 + 9 around arrow, 3 and label.
    DeltaChip chip(QStringLiteral("4.2%"), QStringLiteral("\u2193"));
    const QFontMetricsF metrics(chip.font());
    // Expected width: 9 + 9 padding, a 3-pixel gap, then the advances of the label and the arrow.
    // The one-pixel tolerance covers rounding.
    EXPECT_NEAR(chip.sizeHint().width(),
                18 + 3 + metrics.horizontalAdvance(QStringLiteral("4.2%")) +
                    metrics.horizontalAdvance(QStringLiteral("\u2193")),
                1.0);
    EXPECT_EQ(chip.font().weight(), QFont::Bold);
}

TEST(InitialChip, SquareWithWhiteLetterAsGiven)
{
    InitialChip chip(QStringLiteral("n"), QStringLiteral("#1f6f5c"), 38);
    // Both follow from the size 38: the corner radius is 0.29 × 38 = 11.02 and the letter size is
    // 0.4 × 38 = 15.2.
    EXPECT_NEAR(chip.cornerRadius(), 11.02, 1e-9);
    EXPECT_NEAR(chip.letterSize(), 15.2, 1e-9);
    EXPECT_EQ(chip.initial(), QStringLiteral("n"));
    const QImage image = render(chip);
    EXPECT_EQ(image.size(), QSize(38, 38));
    EXPECT_EQ(image.pixelColor(19, 2), colorFromHex(QStringLiteral("#1f6f5c")));
    EXPECT_NE(image.pixelColor(0, 0), colorFromHex(QStringLiteral("#1f6f5c"))); // rounded corner
    // The white letter must appear within the central 22×22 square.
    EXPECT_GT(countNear(image, Qt::white, 40, QRect(8, 8, 22, 22)), 3);
    // An unreadable colour is black.
    EXPECT_EQ(InitialChip(QStringLiteral("X"), QStringLiteral("zz")).fill(), QColor(Qt::black));
}

TEST(CategoryDot, CategoryColourWithFallback)
{
    CategoryDot travel(QStringLiteral("Travel"), 10);
    // The radius of a 10-pixel Travel dot is 2.5, a quarter of its size.
    EXPECT_EQ(travel.fill(), colorFromHex(QStringLiteral("#9a8f76")));
    EXPECT_EQ(travel.cornerRadius(), 2.5);
    CategoryDot unknown(QStringLiteral("Llamas"), 12);
    // An unknown category falls back to a fixed grey, which fills the dot's centre when rendered.
    EXPECT_EQ(unknown.fill(), colorFromHex(QStringLiteral("#9aa0ab")));
    const QImage image = render(unknown);
    EXPECT_EQ(image.size(), QSize(12, 12));
    EXPECT_EQ(image.pixelColor(6, 6), colorFromHex(QStringLiteral("#9aa0ab")));
}

TEST(CardTitle, BoldInkHeading)
{
    CardTitle title(QStringLiteral("Cash flow"));
    EXPECT_EQ(title.text(), QStringLiteral("Cash flow"));
    EXPECT_EQ(title.font().pixelSize(), 16);
    EXPECT_EQ(title.font().weight(), QFont::Bold);
    // The expected title colour is given as hex here, while the render check uses Palette::ink().
    EXPECT_EQ(title.palette().color(QPalette::WindowText), colorFromHex(QStringLiteral("#1b1f27")));
    EXPECT_GT(countNear(render(title), Palette::ink(), 30), 5);
}
