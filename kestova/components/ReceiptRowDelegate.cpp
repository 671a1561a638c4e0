/*
 * Holds the geometry and painting helpers shared by receipt rows, while a derived delegate
 * supplies paintRow, partUnder and toolTipOf. Layout starts from the row inset by insetH and
 * insetV and hands out rectangles from the trailing end inward, moving its right cursor left after
 * each one. The text column therefore spans from past the thumbnail to wherever the last trailing
 * item stopped. paint wraps the derived paintRow in save/restore, with the top divider before it
 * and the focus ring after it.
 */
#include "kestova/components/ReceiptRowDelegate.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QPainter>

#include <algorithm>

namespace kestova {

// m_right starts one past the inner right edge, so the first item ends flush with it. For a row
// from x 0 to 399, the inner right edge is 379 and m_right starts at 380.
ReceiptRowDelegate::Layout::Layout(const QRect &row)
    : m_inner(row.adjusted(insetH, insetV, -insetH, -insetV)), m_right(m_inner.right() + 1)
{
}

QRect ReceiptRowDelegate::Layout::takeTrailing(int width, int height, int gap)
{
    // With m_right 380, taking width 60 gives an item from 320 to 379. The default gap of 14 then
    // moves m_right to 306. The vertical centring uses integer halves.
    const QRect item(m_right - width, m_inner.center().y() - height / 2, width, height);
    m_right = item.left() - gap;
    return item;
}

QRect ReceiptRowDelegate::Layout::takeAmount(const QString &amount)
{
    const QFontMetrics metrics(amountFont());
    // Takes one pixel more than the text's advance and uses a fixed 8-pixel gap instead of
    // spacing.
    return takeTrailing(metrics.horizontalAdvance(amount) + 1, metrics.height(), 8);
}

QRect ReceiptRowDelegate::Layout::thumbnail() const
{
    // The tile is a fixed 38 × 46 at the inner left edge, centred vertically; it is not clipped to
    // a shorter row.
    return QRect(m_inner.left(), m_inner.center().y() - 46 / 2, 38, 46);
}

QRect ReceiptRowDelegate::Layout::text() const
{
    // Reads m_right as it is now, so call it after every takeTrailing. If called earlier, the
    // column runs to the inner right edge. The width is clamped at 0 when trailing items crowd
    // past the thumbnail.
    const int left = thumbnail().right() + 1 + spacing;
    return QRect(left, m_inner.top(), std::max(0, m_right - left), m_inner.height());
}

ReceiptRowDelegate::ReceiptRowDelegate(int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent), m_rowHeight(rowHeight)
{
}

QSize ReceiptRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), m_rowHeight);
}

QFont ReceiptRowDelegate::amountFont()
{
    return Fonts::mono(14, QFont::DemiBold);
}

bool ReceiptRowDelegate::isFocused(const QStyleOptionViewItem &option)
{
    // Requires both the item's focus state and the widget's own focus, so the current row of a
    // list that lost focus shows no ring.
    return (option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
}

void ReceiptRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (index.row() > 0)
        painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), Palette::line());
    paintRow(*painter, option, index);
    if (isFocused(option))
        ControlLook::paintFocusRing(*painter, QRectF(row.adjusted(6, 4, -6, -3)), 10);
    painter->restore();
}

void ReceiptRowDelegate::paintThumbnail(QPainter &painter, const QRect &tile, const QString &symbol,
                                        const QColor &color, int iconSize)
{
    const QRectF box(tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::canvas());
    painter.drawRoundedRect(box, 7, 7);
    painter.drawPixmap(QPointF(box.center().x() - iconSize / 2.0, box.center().y() - iconSize / 2.0),
                       IconRegistry::pixmap(symbol, color, iconSize, painter.device()->devicePixelRatioF()));
    painter.setPen(QPen(Palette::line(), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

QList<QRect> ReceiptRowDelegate::paintLines(QPainter &painter, const QRect &column, const QList<Line> &lines)
{
    QList<int> heights;
    int block = 0;
    for (const Line &line : lines) {
        heights.append(line.height > 0 ? line.height : QFontMetrics(line.font).height());
        block += line.spaceAbove + heights.last();
    }
    QList<QRect> placed;
    int y = column.top() + (column.height() - block) / 2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        y += line.spaceAbove;
        const QRect rect(column.left(), y, column.width(), heights[i]);
        placed.append(rect);
        y += heights[i];
        // An empty-text line still reserves its band and returns its rectangle, for the derived
        // delegate to draw in.
        if (line.text.isEmpty())
            continue;
        painter.setFont(line.font);
        painter.setPen(line.color);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(line.font).elidedText(line.text, line.elide, column.width()));
    }
    return placed;
}

void ReceiptRowDelegate::paintAmount(QPainter &painter, const QRect &cell, const QString &amount)
{
    painter.setFont(amountFont());
    painter.setPen(Palette::inkBody());
    painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, amount);
}

} // namespace kestova
