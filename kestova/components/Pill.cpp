/*
 * Paints a capsule: a rounded rectangle whose corner radius is half its height, filled with the
 * background colour, with one line of centred text inset by the horizontal padding. setLook holds
 * all the state and refreshes geometry and painting. The constructor swaps unset colours and font
 * for neutral defaults before calling it. The size hint fits the whole text, the minimum fits only
 * an ellipsis, and shownText elides to whatever width the layout gives.
 */
#include "kestova/components/Pill.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QPainter>

#include <cmath>

namespace kestova {

Pill::Pill(const QString &text, const QColor &bg, const QColor &fg, const std::optional<QFont> &font,
           qreal hPad, qreal vPad, QWidget *parent)
    : QWidget(parent)
{
    // Maximum lets a layout shrink the pill below its hint but never stretch it wider.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Default colour arguments are invalid QColors, and any invalid colour falls back to the
    // neutral palette.
    setLook(text, bg.isValid() ? bg : Palette::neutralTint(), fg.isValid() ? fg : Palette::neutralInk(),
            font ? *font : Fonts::text(12, QFont::DemiBold), hPad, vPad);
}

void Pill::setLook(const QString &text, const QColor &bg, const QColor &fg, const QFont &font, qreal hPad,
                   qreal vPad)
{
    m_text = text;
    m_bg = bg;
    m_fg = fg;
    m_hPad = hPad;
    m_vPad = vPad;
    setFont(font);
    // The accessible name is always the full text, even when the drawn text is elided.
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString Pill::shownText() const
{
    // Floored and clamped: width 30 with hPad 10 leaves room 10, and width 15 would give -5,
    // clamped to 0.
    const int room = qMax(0, int(std::floor(width() - 2 * m_hPad)));
    return fontMetrics().elidedText(m_text, Qt::ElideRight, room);
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text) + 2 * m_hPad)),
                 int(std::ceil(metrics.height() + 2 * m_vPad)));
}

QSize Pill::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal ellipsis = metrics.horizontalAdvance(QString(QChar(0x2026)));
    // Takes the smaller width, so a text narrower than an ellipsis, such as "1", is not padded out
    // to the ellipsis's width.
    return QSize(int(std::ceil(qMin(ellipsis, metrics.horizontalAdvance(m_text)) + 2 * m_hPad)),
                 sizeHint().height());
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // A radius of half the height makes both ends fully round.
    const qreal radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_bg);
    painter.drawRoundedRect(bounds, radius, radius);
    painter.setPen(m_fg);
    painter.setFont(font());
    painter.drawText(bounds.adjusted(m_hPad, 0, -m_hPad, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     shownText());
}

} // namespace kestova
