/*
 * Tests for the kit's visual components, checked through their pixels, sizes and state.
 * CardSurface::paint is drawn into an offscreen image over the canvas colour, and paintCard does
 * that setup. CardFrame and ToastView are shown in real windows and grabbed. StyledButton and the
 * Nelka wordmark are queried for their colours, and IconRegistry symbols are rendered tinted.
 * Tests that change the shared theme with Theme::current().setManualAccent set it back to nullopt
 * before they return, so later tests see the default accent again.
 */
#include "kestova/components/CardSurface.h"
#include "kestova/components/NelkaLogo.h"
#include "kestova/components/StyledButton.h"
#include "kestova/components/ToastView.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;

namespace {

// A pixel of mostly solid coverage whose colour is `color`.
bool solidlyDrawnIn(const QImage &image, QRect area, const QColor &color)
{
    // Clipping to image.rect() keeps pixelColor inside the image when a caller passes an area that
    // runs past the edge, such as a fixed 48-pixel-wide band taken from a capsule. The scan stops
    // at the first match, so the result is true as soon as any one pixel qualifies.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Alpha above 200 skips antialiased fringe pixels. Each channel may differ from the
            // wanted colour by at most 3, which allows for small rounding in the stored colour.
            if (c.alpha() > 200 && qAbs(c.red() - color.red()) <= 3 && qAbs(c.green() - color.green()) <= 3 &&
                qAbs(c.blue() - color.blue()) <= 3)
                return true;
        }
    }
    return false;
}

// A short alias for pixelColor, so the pixel checks below read as coordinates.
QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

QImage paintCard(QSize canvas, QRect card, qreal radius)
{
    // The image is filled with the canvas colour before the card is painted. Shadows then darken a
    // known backdrop, and the tests can measure shading against Palette::canvas().
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette::canvas());
    QPainter painter(&image);
    // The card rectangle is passed as given. The shadow falls outside it on the canvas, which is
    // why the canvas is larger than the card.
    CardSurface::paint(painter, QRectF(card), radius);
    return image;
}

} // namespace

TEST(CardSurface, BorderStaysInsideAndShadowsFallDownwards)
{
    // This card covers x 40..339 and y 40..159, because QRect's right and bottom are inclusive (40
    // + 300 - 1, 40 + 120 - 1). So 40, 339 and 159 below are the outermost pixels, x 190 is the
    // horizontal middle and y 100 lies well inside.
    const QRect card(40, 40, 300, 120);
    const QImage image = paintCard(QSize(380, 220), card, 18);
    // The hairline is the outermost pixel along each straight edge.
    EXPECT_EQ(pixel(image, 190, 40), Palette::line());
    // The left edge at mid-height, away from the rounded corners.
    EXPECT_EQ(pixel(image, 40, 100), Palette::line());
    EXPECT_EQ(pixel(image, 339, 100), Palette::line());
    EXPECT_EQ(pixel(image, 190, 159), Palette::line());
    // The centre of the card shows the surface fill, not the hairline.
    EXPECT_EQ(pixel(image, 190, 100), Palette::surface());
    // Below the card the backdrop is shaded; above it barely at all.
    const int below = Palette::canvas().lightness() - pixel(image, 190, 165).lightness();
    const int above = Palette::canvas().lightness() - pixel(image, 190, 34).lightness();
    EXPECT_GT(below, 2);
    // The shade above must be smaller than the shade below, so the shadow has a downward offset.
    EXPECT_LT(above, below);
    // Corners are rounded: the very corner shows the backdrop (plus shadow).
    EXPECT_NE(pixel(image, 40, 40), Palette::line());
}

TEST(CardSurface, RadiiDifferOnlyInTheCorners)
{
    const QRect card(40, 40, 300, 120);
    // Two cards that differ only in corner radius (18 and 16) are drawn on identical canvases.
    const QImage a = paintCard(QSize(380, 220), card, 18);
    const QImage b = paintCard(QSize(380, 220), card, 16);
    // The three probes avoid the corners: the top edge's middle, the card's centre, and y 170 in
    // the shadow 11 pixels below the bottom edge. Equality there shows the radius changes neither
    // the border, the fill nor the shadow along the straight edges.
    EXPECT_EQ(pixel(a, 190, 40), pixel(b, 190, 40));
    EXPECT_EQ(pixel(a, 190, 100), pixel(b, 190, 100));
    EXPECT_EQ(pixel(a, 190, 170), pixel(b, 190, 170));
}

TEST(CardSurface, CardFrameKeepsItsSizeAndCarriesItsShadow)
{
    QWidget host;
    host.resize(500, 300);
    // Inside the host the frame spans x 100..399 and y 50..169. The probes use x 250 as the
    // horizontal middle and y 110 as the interior.
    auto *card = new CardFrame(CardSurface::ordinaryRadius, &host);
    card->setGeometry(100, 50, 300, 120);
    auto *child = new QLabel(QStringLiteral("inside"), card);
    child->move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The frame keeps exactly the geometry it was given even while it carries a shadow, so the
    // shadow does not enlarge the widget.
    EXPECT_EQ(card->size(), QSize(300, 120));
    const QImage image = host.grab().toImage();
    EXPECT_EQ(image.pixelColor(250, 50), Palette::line());
    EXPECT_EQ(image.pixelColor(250, 110), Palette::surface());
    // Shadow below the card, painted by the companion under it.
    EXPECT_LT(image.pixelColor(250, 176).alpha() + image.pixelColor(250, 176).lightness(),
              image.pixelColor(250, 290).alpha() + image.pixelColor(250, 290).lightness());
    card->move(10, 10);
    // After a move the frame still reports the exact rectangle it was given, with no offset for
    // its shadow.
    EXPECT_EQ(card->geometry(), QRect(10, 10, 300, 120));
    delete card; // the shadow goes with it
    // findChildren searches recursively. An empty list therefore means neither the label nor any
    // widget made alongside the card is left under the host.
    EXPECT_TRUE(host.findChildren<QWidget *>().isEmpty());
}

TEST(CardSurface, ContentIsNotClippedAndTheBorderLiesOverIt)
{
    // A child filling the whole card, made directly on the card or put there by its layout.
    for (const bool viaLayout : {false, true}) {
        QWidget host;
        host.resize(500, 300);
        auto *card = new CardFrame(CardSurface::ordinaryRadius, &host);
        card->setGeometry(100, 50, 300, 120);
        // On the layout path the child starts without a parent, and addWidget later makes it a
        // child of the card.
        auto *child = new QWidget(viaLayout ? nullptr : card);
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, Qt::red);
        child->setPalette(palette);
        if (viaLayout) {
            auto *layout = new QHBoxLayout(card);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(child);
        } else {
            // Directly on the card, the child is sized to cover the card's whole 300x120 area.
            child->setGeometry(0, 0, 300, 120);
        }
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QImage image = host.grab().toImage();
        EXPECT_EQ(image.pixelColor(250, 110), QColor(Qt::red)) << viaLayout;
        // The corner is not clipped to the rounded shape.
        EXPECT_EQ(image.pixelColor(101, 51), QColor(Qt::red)) << viaLayout;
        // The hairline stays on top of the child along every edge.
        EXPECT_EQ(image.pixelColor(250, 50), Palette::line()) << viaLayout;
        // x 100 is the left edge, x 399 the right edge (100 + 300 - 1) and y 169 the bottom edge
        // (50 + 120 - 1). The hairline must win over the red child on each of them.
        EXPECT_EQ(image.pixelColor(100, 110), Palette::line()) << viaLayout;
        EXPECT_EQ(image.pixelColor(399, 110), Palette::line()) << viaLayout;
        EXPECT_EQ(image.pixelColor(250, 169), Palette::line()) << viaLayout;
    }
}

TEST(StyledButton, ColoursFollowStyleAndPressedState)
{
    // The accent button is made before the accent is set. The checks below show that it reports
    // whatever accent the theme holds at the time of the query.
    auto accent = std::unique_ptr<StyledButton>(StyledButton::accent(QStringLiteral("Save")));
    Theme::current().setManualAccent(QStringLiteral("#4f86b0"));
    EXPECT_EQ(accent->fillColor(), colorFromHex(QStringLiteral("#4f86b0")));
    EXPECT_EQ(accent->textColor(), QColor(Qt::white));
    EXPECT_FALSE(accent->borderColor().isValid());
    accent->setDown(true);
    // Pressed, the accent fill is the accent mixed 14% towards black in Oklab.
    EXPECT_EQ(accent->fillColor(),
              mixOklab(rgbComponents(QStringLiteral("#4f86b0")), blackComponents(), 0.14));
    accent->setDown(false);
    // A disabled button that is not pressed still reports the plain accent as its fill.
    accent->setEnabled(false);
    EXPECT_EQ(accent->fillColor(), colorFromHex(QStringLiteral("#4f86b0")));

    // An accent string that is not a colour makes the fill black. Pressing then leaves it black;
    // the fill does not darken further.
    Theme::current().setManualAccent(QStringLiteral("not a colour"));
    EXPECT_EQ(accent->fillColor(), QColor(Qt::black));
    accent->setDown(true);
    EXPECT_EQ(accent->fillColor(), QColor(Qt::black));
    Theme::current().setManualAccent(std::nullopt);

    // Secondary buttons draw their colours from the palette, not from the accent.
    auto secondary = std::unique_ptr<StyledButton>(StyledButton::secondary(QStringLiteral("Cancel")));
    EXPECT_EQ(secondary->fillColor(), Palette::surface());
    secondary->setDown(true);
    EXPECT_EQ(secondary->fillColor(), Palette::canvas());
    EXPECT_EQ(secondary->textColor(), Palette::inkBody());
    EXPECT_EQ(secondary->borderColor(), Palette::lineStrong());

    auto destructive = std::unique_ptr<StyledButton>(StyledButton::destructive(QStringLiteral("Delete")));
    EXPECT_EQ(destructive->textColor(), StyledButton::systemRed());
    destructive->setDown(true);
    // A pressed destructive button is tested only by the alpha of its three colours: about 0.7 for
    // the text, 0.06 for the fill and 0.4 for the border.
    EXPECT_NEAR(destructive->textColor().alphaF(), 0.7, 0.01);
    EXPECT_NEAR(destructive->fillColor().alphaF(), 0.06, 0.01);
    EXPECT_NEAR(destructive->borderColor().alphaF(), 0.4, 0.01);
}

TEST(StyledButton, WidthIsLabelPlusPaddingUnlessFullWidth)
{
    QWidget column;
    auto *layout = new QHBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *compact = StyledButton::secondary(QStringLiteral("Export"));
    // The second argument asks for full width.
    auto *full = StyledButton::accent(QStringLiteral("Sign In"), true);
    layout->addWidget(compact);
    layout->addWidget(full);
    column.resize(800, 60);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    const int label = QFontMetrics(compact->font()).horizontalAdvance(QStringLiteral("Export"));
    // The compact width is the label's advance plus 32 pixels of padding in total. For example, a
    // 44-pixel label gives a 76-pixel button.
    EXPECT_EQ(compact->width(), label + 32);
    // In the 800-pixel row the full-width button takes up most of the room: over 600 pixels.
    EXPECT_GT(full->width(), 600);
}

TEST(ToastView, ShowsTheMessageWithTheCheckMark)
{
    ToastView toast(QStringLiteral("Saved"));
    toast.resize(toast.sizeHint());
    toast.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toast));
    // The message label is found by its object name, so the name "toastMessage" is part of what
    // this test depends on.
    const auto *message = toast.findChild<QLabel *>(QStringLiteral("toastMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Saved"));
    EXPECT_TRUE(message->wordWrap());
    const QImage image = toast.grab().toImage();
    // When KESTOVA_SNAPSHOT_DIR is set, the rendering is also saved there as toast.png for
    // inspection. This does not change the test's outcome.
    if (!qEnvironmentVariableIsEmpty("KESTOVA_SNAPSHOT_DIR"))
        image.save(qEnvironmentVariable("KESTOVA_SNAPSHOT_DIR") + QStringLiteral("/toast.png"));
    const QRect capsule = toast.capsuleRect();
    // The pixel two rows below the capsule's top, at its horizontal centre, must already show the
    // toast fill.
    EXPECT_EQ(image.pixelColor(capsule.center().x(), capsule.top() + 2), Palette::toastFill());
    // The gold check mark is drawn in the capsule.
    EXPECT_TRUE(
        solidlyDrawnIn(image, QRect(capsule.left(), capsule.top(), 48, capsule.height()), Palette::gold()));
    // Long messages wrap: more height at a narrow width.
    toast.setMessage(QString(QStringLiteral("word ")).repeated(40));
    EXPECT_GT(toast.heightForWidth(300), toast.heightForWidth(3000));
}

TEST(ToastView, AFailureShowsTheAmberWarningMarkAndNoCheckMark)
{
    // A failure toast is built with no parent and the failure tone.
    ToastView toast(QStringLiteral("Import failed \u2014 wrong password or corrupt file."), nullptr,
                    ToastView::Tone::failure);
    toast.resize(toast.sizeHint());
    toast.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toast));
    const QRect capsule = toast.capsuleRect();
    const QRect mark(capsule.left(), capsule.top(), 48, capsule.height());
    QImage image = toast.grab().toImage();
    // The mark drawn must be in symbolColor(), and the next lines require that colour to differ
    // from gold. Together they show the failure mark is drawn in a colour other than the check
    // mark's gold.
    EXPECT_TRUE(solidlyDrawnIn(image, mark, toast.symbolColor()));
    EXPECT_NE(toast.symbolColor(), Palette::gold());
    EXPECT_FALSE(solidlyDrawnIn(image, mark, Palette::gold()));
    // Back to a success: the gold check mark again.
    toast.setTone(ToastView::Tone::confirmation);
    image = toast.grab().toImage();
    EXPECT_TRUE(solidlyDrawnIn(image, mark, Palette::gold()));
}

TEST(NelkaLogo, PetalsSitOnTheOrbit)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter sits in its own block, so it has finished with the image before any pixel is
        // read.
        QPainter painter(&image);
        NelkaLogo::paint(painter, QRectF(0, 0, 100, 100), Qt::red, Qt::blue);
    }
    // The logo fills a 100x100 square centred at (50, 50). Petal centres lie 33 pixels away from
    // it, so the top petal is at y 50 - 33 = 17 and the right petal at x 50 + 33 = 83.
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::blue)); // centre disc
    EXPECT_EQ(image.pixelColor(50, 17), QColor(Qt::red));  // top petal centre (orbit 33)
    EXPECT_EQ(image.pixelColor(83, 50), QColor(Qt::red));  // right petal
    EXPECT_EQ(image.pixelColor(50, 3).alpha(), 0);         // margin above the top petal
    EXPECT_EQ(image.pixelColor(50, 31).alpha(), 0);        // ring between disc and petals
}

TEST(NelkaLogo, WordmarkFollowsTheAccentAndKeepsItsWidth)
{
    // Only the meaning of the 28 and 19 passed to NelkaWordmark below is left untested.
    Theme::current().setManualAccent(QStringLiteral("#a86d7e"));
    NelkaWordmark mark(28, 19, Palette::ink());
    EXPECT_EQ(mark.logo()->petalColor(), colorFromHex(QStringLiteral("#a86d7e")));
    EXPECT_EQ(mark.logo()->centerColor(), Palette::gold());
    EXPECT_EQ(mark.label()->text(), QStringLiteral("Kestova"));
    // A later accent change reaches a wordmark that already exists.
    Theme::current().setManualAccent(QStringLiteral("#2f7d8f"));
    EXPECT_EQ(mark.logo()->petalColor(), colorFromHex(QStringLiteral("#2f7d8f")));
    // The wordmark's horizontal size policy is Fixed, so layouts do not stretch it.
    EXPECT_EQ(mark.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    Theme::current().setManualAccent(std::nullopt);
}

TEST(IconRegistry, SymbolsResolveToTintedThemeIcons)
{
    // Each name is checked three ways: the registry knows it, its icon is not null, and a 24-pixel
    // pixmap tinted gold contains at least one solid gold pixel.
    for (const char *symbol :
         {"checkmark.circle.fill", "xmark", "chevron.left", "magnifyingglass", "doc.text.viewfinder",
          "rectangle.portrait.and.arrow.right", "touchid", "info.circle"}) {
        const QString name = QString::fromLatin1(symbol);
        EXPECT_TRUE(IconRegistry::knows(name)) << symbol;
        EXPECT_FALSE(IconRegistry::icon(name).isNull()) << symbol;
        const QImage image = IconRegistry::pixmap(name, Palette::gold(), 24).toImage();
        EXPECT_TRUE(solidlyDrawnIn(image, image.rect(), Palette::gold())) << symbol;
    }
    // An unknown symbol gives a null icon.
    EXPECT_TRUE(IconRegistry::icon(QStringLiteral("no.such.symbol")).isNull());
}
