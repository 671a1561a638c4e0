/*
 * Paints one vendor card into the cell that the grid gives every item. cardRect places the card
 * from the cell's position and the column count, and paint then draws from top to bottom: the top
 * section (type chip, count text, name, optional contact line), a one-pixel divider, and a band of
 * two or three figure cells. The grid must call setCell before painting, because cardRect finds
 * the column from m_cell. cardHeight uses the same fonts and spacing that paint walks through, so
 * the two must change together.
 */
#include "kestova/screens/vendors/VendorCardDelegate.h"

#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/screens/vendors/VendorTypeChip.h"
#include "kestova/screens/vendors/VendorsModel.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include <cmath>

namespace kestova {

namespace {

// Inner padding of the top section, counted once above the chip row and once below the name or
// contact line.
constexpr int pad = 18;
constexpr int lineGap = 10;

QFont cardNameFont()
{
    return Fonts::text(16, QFont::Bold);
}
QFont contactFont()
{
    return Fonts::text(12);
}
QFont countFont()
{
    return Fonts::text(11.5);
}
QFont cardAmountFont()
{
    return Fonts::mono(13, QFont::Bold);
}
QFont figureLabelFont()
{
    return Fonts::text(10.5);
}

// The row must fit both the chip and the count text. The chip is always measured for Subscription,
// whatever the card's type, so every card has the same top row height.
int topRowHeight()
{
    return std::max(VendorTypeChip::sizeFor(Vendor::VendorType::Subscription).height(),
                    QFontMetrics(countFont()).height());
}

} // namespace

void VendorCardDelegate::setCell(QSize cell, int columns)
{
    m_cell = cell;
    // Clamped to at least one column, so cardRect never divides by zero columns.
    m_columns = std::max(1, columns);
}

// Sums the stack that paint walks: pad, top row, gap, name, pad, then gap and contact line when
// shown, then the one-pixel divider and the figures band.
int VendorCardDelegate::cardHeight(bool withContactLine)
{
    int top = pad + topRowHeight() + lineGap + QFontMetrics(cardNameFont()).height() + pad;
    if (withContactLine)
        top += lineGap + QFontMetrics(contactFont()).height();
    return top + 1 + figuresHeight;
}

QRect VendorCardDelegate::cardRect(const QRect &cell, bool withContactLine) const
{
    // Cells are the grid width over the columns; the cards share what the
    // gaps leave, so the first and last card meet the grid's edges.
    const int column = m_cell.width() > 0 ? qRound(double(cell.x()) / m_cell.width()) : 0;
    // Cards share the whole grid width less the gaps between columns. For example, cells 296 wide
    // in 3 columns give (888 - 32) / 3 = 285.33 per card.
    const double cardWidth = double(m_cell.width() * m_columns - gap * (m_columns - 1)) / m_columns;
    const int left = int(std::lround(column * (cardWidth + gap)));
    // Both edges are rounded from the exact position so rounding errors do not pile up across
    // columns. In the example, column 1 spans lround(301.33) = 301 to lround(586.67) = 587, so it
    // is 286 wide.
    const int right = int(std::lround(column * (cardWidth + gap) + cardWidth));
    // Goes back from the cell's origin to the grid's left edge, then forward to the card's left
    // edge. The height comes from the content, not from the cell, so the rest of the cell below
    // the card stays empty as the row gap.
    return QRect(cell.x() - column * m_cell.width() + left, cell.y(), right - left,
                 cardHeight(withContactLine));
}

QSize VendorCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Every item asks for the same cell, so the view lays all cards out on one uniform grid.
    return m_cell;
}

void VendorCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // Counted before any drawing, whatever the card holds. The field is mutable because paint is
    // const.
    ++m_paints;
    const auto card = index.data(VendorCardList::CardRole).value<VendorCardList::Card>();
    // The card's height depends on whether a contact line is shown, so this is decided before the
    // surface is drawn.
    const QRect box = cardRect(option.rect, !card.contactLine.isEmpty());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    CardSurface::paint(*painter, QRectF(box), CardSurface::ordinaryRadius);

    // Top section.
    const int innerLeft = box.left() + pad;
    const int innerWidth = box.width() - 2 * pad;
    int y = box.top() + pad;
    const int rowHeight = topRowHeight();
    const QSize chip = VendorTypeChip::sizeFor(card.type);
    VendorTypeChip::paint(*painter, QPointF(innerLeft, y), card.type);
    // The count sits right-aligned in the space left after the chip and a 6 px gap.
    if (!card.countText.isEmpty()) {
        painter->setFont(countFont());
        painter->setPen(Palette::inkMuted());
        painter->drawText(QRect(innerLeft + chip.width() + 6, y, innerWidth - chip.width() - 6, rowHeight),
                          Qt::AlignRight | Qt::AlignTop, card.countText);
    }
    y += rowHeight + lineGap;
    const QFontMetrics nameMetrics(cardNameFont());
    painter->setFont(cardNameFont());
    painter->setPen(Palette::ink());
    // Long names are cut with an ellipsis to the inner width, so the card never grows sideways.
    painter->drawText(QRect(innerLeft, y, innerWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(card.name, Qt::ElideRight, innerWidth));
    y += nameMetrics.height();
    if (!card.contactLine.isEmpty()) {
        y += lineGap;
        const QFontMetrics contactMetrics(contactFont());
        painter->setFont(contactFont());
        painter->setPen(Palette::inkMuted());
        painter->drawText(QRect(innerLeft, y, innerWidth, contactMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          contactMetrics.elidedText(card.contactLine, Qt::ElideRight, innerWidth));
        y += contactMetrics.height();
    }
    y += pad;

    // Divider and figures.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRect(box.left() + 1, y, box.width() - 2, 1), Palette::line());
    y += 1;
    struct Cell {
        QString amount;
        const char *label;
        bool positive;
        QColor color;
    };
    // Paid and Received are always shown. Owed is added as a third cell only when owedShown, and
    // it is always drawn in its own color.
    QList<Cell> cells = {{card.paid, "Paid", card.paidPositive, Palette::copper()},
                         {card.received, "Received", card.receivedPositive, Palette::green()}};
    if (card.owedShown)
        cells.append({card.owed, "Owed", true, Theme::current().accentColor()});
    // The cell width is kept fractional and each edge is rounded separately. For example, a box
    // 301 wide with three cells has edges at 0, 100, 201 and 301.
    const double cellWidth = double(box.width()) / double(cells.size());
    const QFontMetrics amountMetrics(cardAmountFont());
    const QFontMetrics labelMetrics(figureLabelFont());
    const int stackHeight = amountMetrics.height() + 2 + labelMetrics.height();
    // Centers the amount-over-label stack, with its 2 px gap, inside the figures band.
    const int stackTop = y + (figuresHeight - stackHeight) / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int left = box.left() + int(std::lround(i * cellWidth));
        const int right = box.left() + int(std::lround((i + 1) * cellWidth));
        if (i > 0)
            painter->fillRect(QRect(left, y, 1, figuresHeight), Palette::line());
        const Cell &c = cells.at(i);
        painter->setFont(cardAmountFont());
        // An amount takes its cell's color only when its flag is set; otherwise it is muted.
        painter->setPen(c.positive ? c.color : Palette::inkMuted());
        painter->drawText(QRect(left, stackTop, right - left, amountMetrics.height()), Qt::AlignCenter,
                          c.amount);
        painter->setFont(figureLabelFont());
        painter->setPen(Palette::inkMuted());
        painter->drawText(
            QRect(left, stackTop + amountMetrics.height() + 2, right - left, labelMetrics.height()),
            Qt::AlignCenter, QString::fromLatin1(c.label));
    }
    // The focus ring follows the same rounded outline as the card surface.
    if (option.state.testFlag(QStyle::State_HasFocus))
        ControlLook::paintFocusRing(*painter, QRectF(box), CardSurface::ordinaryRadius);
    painter->restore();
}

} // namespace kestova
