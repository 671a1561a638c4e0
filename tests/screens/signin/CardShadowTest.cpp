#include "kestova/screens/signin/CardShadow.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestova::test {
namespace {

using signin::CardShadow::drop;
using signin::CardShadow::reach;

struct ShadowCase {
    const char *name;
    QRectF card;
    qreal ratio;
    bool fromPieces;
};

const QColor shadowGround(0xed, 0xf1, 0xf7);

// The ground around the card, the shadow drawn one way or the other on it.
QImage shadowPicture(const ShadowCase &c, bool cached)
{
    const QSizeF logical(c.card.right() + reach + 20, c.card.bottom() + drop + reach + 20);
    QImage image((logical * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.ratio);
    image.fill(shadowGround);
    QPainter painter(&image);
    if (cached)
        signin::CardShadow::paint(painter, c.card, shadowGround);
    else
        signin::CardShadow::paintLayers(painter, c.card);
    return image;
}

int largestChannelDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max(
                {largest, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                 std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return largest;
}

// The shadow drawn from its cached pieces looks like the shadow drawn layer
// by layer: at the sign-in card's size and a small one, on whole and
// fractional device pixel ratios, at whole and odd places; a card too small
// for the pieces' corners is drawn layer by layer.
TEST(CardShadow, ThePiecesDrawTheShadowTheLayersDraw)
{
    const ShadowCase cases[] = {
        {"sign-in card", QRectF(60, 50, 740, 432), 1.0, true},
        {"sign-in card, 2x", QRectF(60, 50, 740, 432), 2.0, true},
        {"odd place, 1.25x", QRectF(37, 41, 740, 560), 1.25, true},
        {"odd place, 1.5x", QRectF(33, 29, 301, 157), 1.5, true},
        {"just holds the corners", QRectF(40, 40, 101, 101), 1.0, true},
        {"a point too small", QRectF(40, 40, 100, 101), 1.0, false},
    };
    for (const ShadowCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(signin::CardShadow::drawnFromPieces(c.card, c.ratio), c.fromPieces);
        const QImage layered = shadowPicture(c, false);
        const QImage cached = shadowPicture(c, true);
        ASSERT_EQ(layered.size(), cached.size());
        // The shadow is there at all: below the card it darkens the canvas.
        const QPoint below = (QPointF(c.card.center().x(), c.card.bottom() + drop / 2) * c.ratio).toPoint();
        EXPECT_LT(qBlue(cached.pixel(below)), 0xf7 - 20);
        // The same pixels; at fractional ratios the pieces lie on whole
        // device pixels, and the antialiased edges move by a few steps.
        EXPECT_LE(largestChannelDifference(layered, cached), c.ratio == std::floor(c.ratio) ? 0 : 3);
    }
}

} // namespace
} // namespace kestova::test
