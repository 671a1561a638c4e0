#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kestova::signin {

// The sign-in card's shadow: #1e293b at 18 %, blurred over 50 points and
// 24 points down, as 25 stacked rounded layers around the card.
namespace CardShadow {

// The rounding of the card the shadow lies under.
inline constexpr qreal cardRadius = 26;
// How far the shadow reaches beyond the card on each side (before it is
// moved down), and how far down it is moved.
inline constexpr qreal reach = 25;
inline constexpr qreal drop = 24;

// Draws every layer with antialiasing: the look, at the price of filling
// 25 rounded shapes the size of the card.
void paintLayers(QPainter &painter, const QRectF &card);

// The same look on a plain opaque `ground` already painted, from nine
// pieces of one small image of the shadow on that ground, drawn once per
// device pixel ratio: the corners as drawn, the sides and the middle
// stretched from the one straight row and column between them. A card too
// small for the corners is drawn layer by layer.
void paint(QPainter &painter, const QRectF &card, const QColor &ground);

// Whether `paint` draws a card this size from the pieces at `ratio`.
bool drawnFromPieces(const QRectF &card, qreal ratio);

} // namespace CardShadow

} // namespace kestova::signin
