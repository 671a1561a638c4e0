/*
 * Two widgets for the product emblem: a fixed-size square that paints it, and a row that pairs
 * that square with a bold name label. Drawing goes through a static paint function that hands off
 * to paintNelkaEmblem, so any QPainter can use it. The wordmark colours the petals with the
 * theme's current accent and recolours them on each accent change. The centre keeps the gold given
 * at construction, and the label keeps the colour it was given.
 */
#include "kestova/components/NelkaLogo.h"

#include "kestova/documents/NelkaEmblem.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace kestova {

NelkaLogo::NelkaLogo(qreal size, QColor petalColor, QColor centerColor, QWidget *parent)
    : QWidget(parent), m_size(size), m_petal(std::move(petalColor)), m_center(std::move(centerColor))
{
    setObjectName(QStringLiteral("nelkaLogo"));
    // Fractional sizes round up: a size of 20.5 makes a 21-pixel square, while the emblem is still
    // drawn in a 20.5 square from the origin.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void NelkaLogo::paint(QPainter &painter, const QRectF &bounds, const QColor &petalColor,
                      const QColor &centerColor)
{
    paintNelkaEmblem(painter, bounds, petalColor, centerColor);
}

void NelkaLogo::setPetalColor(const QColor &color)
{
    m_petal = color;
    update();
}

QSize NelkaLogo::sizeHint() const
{
    // Always the fixed size set in the constructor.
    return size();
}

void NelkaLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Drawn at m_size, not at the widget's rounded-up size.
    paint(painter, QRectF(0, 0, m_size, m_size), m_petal, m_center);
}

NelkaWordmark::NelkaWordmark(qreal size, qreal fontSize, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nelkaWordmark"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Nine pixels between emblem and name.
    layout->setSpacing(9);
    m_logo = new NelkaLogo(size, Theme::current().accentColor(), Palette::gold(), this);
    m_label = new QLabel(QStringLiteral("Kestova"), this);
    m_label->setFont(Fonts::text(fontSize, QFont::Bold));
    // The name's colour is set through the palette's WindowText role.
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, color);
    m_label->setPalette(palette);
    layout->addWidget(m_logo, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    // Never truncated or wrapped: the wordmark keeps its ideal size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the petals follow the accent; the name keeps the colour passed in.
    connect(&Theme::current(), &Theme::accentChanged, this, &NelkaWordmark::applyAccent);
}

void NelkaWordmark::applyAccent()
{
    m_logo->setPetalColor(Theme::current().accentColor());
}

} // namespace kestova
