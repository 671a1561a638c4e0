#pragma once

#include <QFrame>
#include <QPointer>

class QPainter;

namespace kestova {

// The one card look: white fill, a 1-pixel border inside the edge, and two
// soft shadows (a tight contact shadow and a wide ambient one) cast downwards.
namespace CardSurface {

constexpr qreal ordinaryRadius = 18;
constexpr qreal tileRadius = 16;

// How far the shadows reach beyond the card on each side.
QMargins shadowReach();

// Draws the two shadows of a card whose outline is `card`.
void paintShadows(QPainter &painter, const QRectF &card, qreal radius);
// Draws the fill of a card whose outline is `card`.
void paintFill(QPainter &painter, const QRectF &card, qreal radius);
// Draws the border of a card whose outline is `card`, inside its edge.
void paintBorder(QPainter &painter, const QRectF &card, qreal radius);
// Draws the fill and the border of a card whose outline is `card`.
void paintSurface(QPainter &painter, const QRectF &card, qreal radius);
// Shadows, then fill and border.
void paint(QPainter &painter, const QRectF &card, qreal radius);

} // namespace CardSurface

class CardShadow;
class CardBorder;

// A container drawn as a card. Its shadows are painted by a companion widget
// stacked just under it in the same parent, so the card keeps its own size
// and the shadows may fall outside it, as they should.
class CardFrame : public QFrame {
    Q_OBJECT
public:
    explicit CardFrame(qreal radius = CardSurface::ordinaryRadius, QWidget *parent = nullptr);
    ~CardFrame() override;

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void syncShadow();

    qreal m_radius;
    bool m_syncing = false;
    QPointer<CardShadow> m_shadow;
    QPointer<CardBorder> m_border;
};

} // namespace kestova
