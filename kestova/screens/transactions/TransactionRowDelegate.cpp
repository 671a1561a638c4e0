/*
 * Paints each transaction row by hand. txColumnCells splits the row's inner rectangle into six
 * cells, and the header band uses the same split. paint fills the hover or current background and
 * draws the top divider, then draws each column into its cell. Cell texts come from the
 * DisplayRole of the same row in each column, while the spinner, globe, category dot and amount
 * colour come from the model's own roles on the painted index. The painter is saved on entry and
 * restored on exit, so the pens, brushes and fonts set here stay inside one paint call.
 */
#include "kestova/screens/transactions/TransactionRowDelegate.h"

#include "kestova/components/ChipTone.h"
#include "kestova/screens/common/RecordTableModel.h"
#include "kestova/screens/transactions/TransactionsModel.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestova {

namespace {

// A zero marks a flexible column: its width comes from the shared room, never below its entry in
// flexMinimum.
constexpr std::array<int, 6> fixedWidth = {78, 0, 0, 0, 96, 110};
constexpr std::array<int, 6> flexMinimum = {0, 120, 110, 90, 0, 0};

// Reads the same row in `column`, so one paint call draws all six cells whichever column `index`
// is in.
QString cellText(const QModelIndex &index, TxColumn column)
{
    return index.siblingAtColumn(int(column)).data(Qt::DisplayRole).toString();
}

void drawText(QPainter &p, const QRect &rect, const QString &text, const QFont &font, const QColor &color,
              Qt::Alignment align = Qt::AlignLeft)
{
    p.setFont(font);
    p.setPen(color);
    // Eliding to the cell width keeps long text inside its cell, with the cut shown at the right
    // end.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    p.drawText(rect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

std::array<QRect, 6> txColumnCells(const QRect &inner)
{
    const int spacing = TransactionRowDelegate::columnSpacing;
    int fixedTotal = 0;
    for (int w : fixedWidth)
        fixedTotal += w;
    // Subtracts the fixed widths and the five gaps between six cells. At an inner width of 800
    // this is 800 - 284 - 40 = 476, so the share is 158 and each flexible column is 158 wide. At a
    // width of 500 the room is 176 and the share 58, so the minima 120, 110 and 90 are used and
    // the cells together reach past inner's right edge.
    const int room = std::max(0, inner.width() - fixedTotal - 5 * spacing);
    // The flexible columns share the room evenly, each at least its minimum.
    const int share = room / 3;
    std::array<QRect, 6> cells;
    int x = inner.left();
    for (size_t i = 0; i < 6; ++i) {
        const int w = fixedWidth[i] > 0 ? fixedWidth[i] : std::max(flexMinimum[i], share);
        cells[i] = QRect(x, inner.top(), w, inner.height());
        x += w + spacing;
    }
    return cells;
}

QSize TransactionRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}

void TransactionRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;

    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The current row is marked only while the view has focus. In an unfocused view it paints like
    // any other row, hover included.
    const bool current = view && view->currentIndex().row() == index.row() && view->hasFocus();
    if (current || (option.state & QStyle::State_MouseOver)) {
        QColor fill = Palette::canvas();
        fill.setAlphaF(current ? 0.9 : 0.55);
        // Inset by one pixel at the left, right and top, so the fill leaves the divider line on
        // the row's top edge.
        p->fillRect(row.adjusted(1, 1, -1, 0), fill);
    }
    if (current) {
        // A 3-pixel accent bar down the left edge, below the divider.
        p->fillRect(QRect(row.left() + 1, row.top() + 1, 3, row.height() - 1),
                    Theme::current().accentColor());
    }
    p->setPen(Qt::NoPen);
    p->fillRect(QRect(row.left(), row.top(), row.width(), 1), Palette::line());

    // The bottom inset is one pixel smaller than the top. For a 50-pixel row the inner height is
    // 50 - 14 - 13 = 23.
    const QRect inner = row.adjusted(insetH, insetV, -insetH, -insetV + 1);
    const std::array<QRect, 6> cells = txColumnCells(inner);

    // Date.
    drawText(*p, cells[0], cellText(index, TxColumn::date), Fonts::mono(12.5, QFont::DemiBold),
             Palette::inkMuted());

    // Merchant, with the refining spinner before it and the foreign mark after it.
    {
        QRect cell = cells[1];
        // A static ring with a 110-degree arc starting at twelve o'clock. QPainter counts angles
        // in sixteenths of a degree, and a negative span runs clockwise.
        if (index.data(TransactionsModel::RefiningRole).toBool()) {
            const QRectF spin(cell.left() + 1, cell.center().y() - 6, 12, 12);
            p->setPen(QPen(Palette::lineStrong(), 2));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(spin);
            p->setPen(QPen(Palette::inkSecondary(), 2, Qt::SolidLine, Qt::RoundCap));
            p->drawArc(spin, 90 * 16, -110 * 16);
            // Moves the text past the 12-pixel ring and its 1-pixel offset, plus a 6-pixel gap.
            cell.setLeft(cell.left() + 14 + 6);
        }
        const bool foreign = index.data(TransactionsModel::ForeignMarkRole).toBool();
        const QFont font = Fonts::text(14, QFont::DemiBold);
        const QString merchant = cellText(index, TxColumn::merchant);
        // Reserves 18 pixels (a 6-pixel gap and a 12-pixel icon) at the right, so the globe stays
        // inside the cell even when the name is elided.
        const QRect textRect = cell.adjusted(0, 0, foreign ? -(6 + 12) : 0, 0);
        drawText(*p, textRect, merchant, font, Palette::ink());
        if (foreign) {
            const QFontMetrics metrics(font);
            // Elides again with the same font and width to learn how wide the drawn text is. The
            // globe then sits right after the text, not at the cell's far edge.
            const QString shown = metrics.elidedText(merchant, Qt::ElideRight, textRect.width());
            const int used = std::min(textRect.width(), metrics.horizontalAdvance(shown));
            const QPixmap globe = IconRegistry::pixmap(QStringLiteral("globe"), Palette::cautionInk(), 12,
                                                       p->device()->devicePixelRatioF());
            p->drawPixmap(QPoint(textRect.left() + used + 6, cell.center().y() - 5), globe);
        }
    }

    // Category with its dot.
    {
        const QRect cell = cells[2];
        // An 8-pixel rounded square; the text then starts 15 pixels in (the dot plus a 7-pixel
        // gap).
        const QRectF dot(cell.left(), cell.center().y() - 3.5, 8, 8);
        p->setPen(Qt::NoPen);
        p->setBrush(categoryColor(index.data(TransactionsModel::CategoryRole).toString()));
        p->drawRoundedRect(dot, 2, 2);
        drawText(*p, cell.adjusted(8 + 7, 0, 0, 0), cellText(index, TxColumn::category), Fonts::text(13),
                 Palette::inkBody());
    }

    // Method.
    drawText(*p, cells[3], cellText(index, TxColumn::method), Fonts::mono(12, QFont::DemiBold),
             Palette::inkMuted());

    // Status pill.
    {
        const QString status = cellText(index, TxColumn::status);
        const ChipColors colors = chipColors(statusTone(status));
        const QFont font = Fonts::text(12, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        // A long status ("Needs Attention") may reach into the amount
        // column's free room rather than be cut.
        const int amountWidth = QFontMetrics(Fonts::mono(14, QFont::DemiBold))
                                    .horizontalAdvance(cellText(index, TxColumn::amount));
        // The pill may grow up to the point 12 pixels before the right-aligned amount text. Say
        // the status cell starts at L and the amount text is 70 wide. The amount cell then ends at
        // L + 213, so room is 213 - 70 - 12 = 131.
        const qreal room = cells[5].right() - amountWidth - 12 - cells[4].left();
        // The pill is the text width plus 20 of padding, capped at the larger of the cell width
        // and the room. A 120-wide status gives 140, capped to max(96, 131) = 131. The text is
        // then elided to 111.
        const qreal w =
            std::min<qreal>(std::max<qreal>(cells[4].width(), room), metrics.horizontalAdvance(status) + 20);
        // A corner radius of half the height gives the pill fully round ends.
        const qreal h = metrics.height() + 6;
        const QRectF pill(cells[4].left(), cells[4].center().y() + 0.5 - h / 2, w, h);
        p->setPen(Qt::NoPen);
        p->setBrush(colors.background);
        p->drawRoundedRect(pill, h / 2, h / 2);
        drawText(*p, pill.toAlignedRect().adjusted(10, 0, -10, 0), status, font, colors.text,
                 Qt::AlignHCenter);
    }

    // Amount: green above zero, ink otherwise (zero included).
    {
        // The colour follows the numeric AmountRole, not the formatted text.
        const double amount = index.data(TransactionsModel::AmountRole).toDouble();
        QFont font = Fonts::mono(14, QFont::DemiBold);
        drawText(*p, cells[5], cellText(index, TxColumn::amount), font,
                 amount > 0 ? Palette::greenDeep() : Palette::ink(), Qt::AlignRight);
    }
    p->restore();
}

} // namespace kestova
