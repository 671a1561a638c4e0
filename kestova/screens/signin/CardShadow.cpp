#include "kestova/screens/signin/CardShadow.h"

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kestova::signin::CardShadow {

namespace {

constexpr int shadowLayers = 25;
constexpr qreal shadowOpacity = 0.18;

qreal layerSpread(int layer)
{
    return 2 * reach * layer / shadowLayers - reach;
}

// From the shadow's outer edge inwards, where the last layer's rounded
// corner ends: the innermost layer lies well inside the card and keeps the
// card's rounding, so its corners reach furthest in.
constexpr qreal curvedReach()
{
    const qreal innermost = 2 * reach / shadowLayers - reach;
    return reach + cardRadius - innermost;
}

// The shadow of a card just large enough to hold four corners and one
// straight row and column between them, drawn layer by layer at `ratio`.
struct ShadowPieces {
    qreal ratio = 1;
    QRgb ground = 0;
    // The corners' side in device pixels; the straight row and column sit
    // right after them.
    int corner = 0;
    QImage image;
};

// The corners' side in device pixels: a pixel more than the curves reach,
// for the antialiased edge.
int pieceCorner(qreal ratio)
{
    return int(std::ceil(curvedReach() * ratio)) + 1;
}

ShadowPieces makeShadowPieces(qreal ratio, const QColor &ground)
{
    ShadowPieces pieces;
    pieces.ratio = ratio;
    pieces.ground = ground.rgba();
    pieces.corner = pieceCorner(ratio);
    const int side = 2 * pieces.corner + 1;
    pieces.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    // The layers are laid on the ground itself: each faint layer rounds to
    // whole steps of colour as it is blended, and laid on a transparent image
    // instead they would round differently and come out darker.
    pieces.image.fill(ground);
    QPainter painter(&pieces.image);
    painter.scale(ratio, ratio);
    const qreal logical = side / ratio;
    paintLayers(painter, QRectF(reach, reach - drop, logical - 2 * reach, logical - 2 * reach));
    return pieces;
}

const ShadowPieces &shadowPiecesFor(qreal ratio, const QColor &ground)
{
    // One per device pixel ratio the card has been shown at (a window moved
    // between screens keeps both) and ground colour.
    static std::vector<ShadowPieces> made;
    const QRgb rgba = ground.rgba();
    const auto found = std::find_if(made.begin(), made.end(), [ratio, rgba](const ShadowPieces &p) {
        return p.ratio == ratio && p.ground == rgba;
    });
    if (found != made.end())
        return *found;
    made.push_back(makeShadowPieces(ratio, ground));
    return made.back();
}

} // namespace

void paintLayers(QPainter &painter, const QRectF &card)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF shadow = card.translated(0, drop);
    QColor shade(0x1e, 0x29, 0x3b);
    // Each layer's share, so the stack reads as the shadow's opacity.
    shade.setAlphaF(float(shadowOpacity * 1.6 / shadowLayers));
    painter.setBrush(shade);
    for (int i = shadowLayers; i >= 1; --i) {
        const qreal spread = layerSpread(i);
        const qreal radius = cardRadius + std::max(0.0, spread);
        painter.drawRoundedRect(shadow.adjusted(-spread, -spread, spread, spread), radius, radius);
    }
    painter.restore();
}

namespace {

// The shadow's extent in device pixels, on whole pixels.
QRect shadowDeviceRect(const QRectF &card, qreal ratio)
{
    const QRectF outer = card.translated(0, drop).adjusted(-reach, -reach, reach, reach);
    const int left = int(std::lround(outer.left() * ratio));
    const int top = int(std::lround(outer.top() * ratio));
    const int right = int(std::lround(outer.right() * ratio));
    const int bottom = int(std::lround(outer.bottom() * ratio));
    return QRect(left, top, right - left, bottom - top);
}

bool holdsPieces(const QRect &outer, int corner)
{
    return outer.width() >= 2 * corner + 1 && outer.height() >= 2 * corner + 1;
}

} // namespace

bool drawnFromPieces(const QRectF &card, qreal ratio)
{
    return holdsPieces(shadowDeviceRect(card, ratio), pieceCorner(ratio));
}

void paint(QPainter &painter, const QRectF &card, const QColor &ground)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRect outer = shadowDeviceRect(card, ratio);
    // The pieces are laid on whole device pixels: a painter turned or scaled
    // draws the layers themselves, as does a card too small for the corners.
    if (painter.worldTransform().type() > QTransform::TxTranslate ||
        !holdsPieces(outer, pieceCorner(ratio)) || ground.alpha() != 255) {
        paintLayers(painter, card);
        return;
    }
    const ShadowPieces &pieces = shadowPiecesFor(ratio, ground);
    const int c = pieces.corner;
    const int far = pieces.image.width() - c;
    const int left = outer.left();
    const int top = outer.top();
    const int right = left + outer.width();
    const int bottom = top + outer.height();
    const int middleWidth = outer.width() - 2 * c;
    const int middleHeight = outer.height() - 2 * c;
    painter.save();
    // Device pixels from here on, so each piece lands on whole pixels and a
    // stretched row is repeated, never blended. The pieces are opaque: they
    // replace the ground they cover.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage &image = pieces.image;
    const auto piece = [&painter, &image](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        painter.drawImage(QRectF(x, y, w, h), image, QRectF(sx, sy, sw, sh));
    };
    piece(left, top, c, c, 0, 0, c, c);
    piece(right - c, top, c, c, far, 0, c, c);
    piece(left, bottom - c, c, c, 0, far, c, c);
    piece(right - c, bottom - c, c, c, far, far, c, c);
    piece(left + c, top, middleWidth, c, c, 0, 1, c);
    piece(left + c, bottom - c, middleWidth, c, c, far, 1, c);
    piece(left, top + c, c, middleHeight, 0, c, c, 1);
    piece(right - c, top + c, c, middleHeight, far, c, c, 1);
    // Every layer covers the middle alike.
    piece(left + c, top + c, middleWidth, middleHeight, c, c, 1, 1);
    painter.restore();
}

} // namespace kestova::signin::CardShadow
