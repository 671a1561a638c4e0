/*
 * Paints the revenue screen's two tables: a shared column layout splits each row into cells, a
 * header widget draws the column names, and two item delegates draw product and invoice rows from
 * the screen model's row lists. The header and both delegates call RevenueColumns::cells with the
 * same column lists and the same 20-pixel side padding, so header labels, painted cells and
 * invoice buttons line up. The invoice buttons' rectangles are static functions of the row
 * rectangle, so the view can hit-test a click with the geometry the painter used. Each row's
 * height is fixed: a 1-pixel divider, vertical padding and the tallest fixed element.
 */
#include "kestova/screens/revenue/RevenueRows.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestova {

namespace {

// Vertical padding above and below a product row's content, after the 1-pixel divider; with the
// 40-point chip a product row is 1 + 2 × 14 + 40 = 69 pixels tall.
constexpr int productPadV = 14;
// With the 30-point action buttons an invoice row is 1 + 2 × 13 + 30 = 57 pixels tall.
constexpr int invoicePadV = 13;
constexpr qreal chipSize = 40;
constexpr qreal actionSize = 30;
// Gap between the preview and mark-paid buttons.
constexpr qreal actionSpacing = 5;

// Draws one line of text vertically centred in `rect` and elided at the right to its width; a
// negative width from a squeezed cell is clamped to 0 rather than passed on.
void drawCellText(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QFont &font,
                  const QColor &color, const QString &text)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, (alignment | Qt::AlignVCenter).toInt(),
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(rect.width(), 0)));
}

// A capsule label; returns the rectangle it took.
QRectF drawPill(QPainter &painter, const QPointF &center, qreal left, const QString &text, const QFont &font,
                const QColor &bg, const QColor &fg, qreal maxWidth, bool centred)
{
    // The capsule is the text plus 10 pixels on each side, but never wider than maxWidth; the text
    // is then elided to what is left inside that padding. Text 60 wide with maxWidth 50 gives a
    // 50-wide pill with 30 pixels for text.
    const QFontMetricsF metrics(font);
    const qreal width = std::min(metrics.horizontalAdvance(text) + 20, std::max<qreal>(maxWidth, 0));
    const qreal height = metrics.height() + 6;
    // Centred pills ignore `left` and left-aligned ones ignore center.x(), so callers pass 0 for
    // whichever is unused.
    const qreal x = centred ? center.x() - width / 2 : left;
    const QRectF box(x, center.y() - height / 2, width, height);
    QPainterPath capsule;
    // A corner radius of half the height turns the rectangle into a capsule.
    capsule.addRoundedRect(box, height / 2, height / 2);
    painter.fillPath(capsule, bg);
    painter.setFont(font);
    painter.setPen(fg);
    painter.drawText(box, Qt::AlignCenter,
                     metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(width - 20, 0)));
    return box;
}

void drawDivider(QPainter &painter, const QRect &row)
{
    // The divider is the row's top pixel, which is why every content rectangle below starts 1
    // pixel down.
    painter.fillRect(QRect(row.left(), row.top(), row.width(), 1), colorFromHex("#e4e7ee"));
}

void drawRowFocus(QPainter &painter, const QStyleOptionViewItem &option)
{
    // The ring shows only while the list itself has keyboard focus, not merely because its item is
    // the current one.
    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus())
        ControlLook::paintFocusRing(painter, QRectF(option.rect.adjusted(4, 3, -4, -2)), 10);
}

// Header sizeHint and paintEvent both use this font, so the measured height matches the drawn
// text.
QFont headerFont()
{
    QFont font = Fonts::text(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

} // namespace

// ---- columns ----

const QList<GridColumn> &RevenueColumns::products()
{
    // Product is the only flexible column: the fixed widths (406) plus five 8-pixel gaps take 446,
    // so an 800-wide content rect leaves 354 for it.
    static const QList<GridColumn> columns = {
        {QStringLiteral("Product"), 0, Qt::AlignLeft},      {QStringLiteral("Price"), 80, Qt::AlignRight},
        {QStringLiteral("Units"), 64, Qt::AlignRight},      {QStringLiteral("Gross"), 86, Qt::AlignRight},
        {QStringLiteral("Commission"), 84, Qt::AlignRight}, {QStringLiteral("Net"), 92, Qt::AlignRight},
    };
    return columns;
}

const QList<GridColumn> &RevenueColumns::invoices()
{
    // Client takes the flexible share; the fixed widths and six gaps total 596 pixels. Actions
    // holds two 30-point buttons and their 5-point gap, right-aligned.
    static const QList<GridColumn> columns = {
        {QStringLiteral("Invoice"), 96, Qt::AlignLeft},   {QStringLiteral("Client"), 0, Qt::AlignLeft},
        {QStringLiteral("Issued"), 80, Qt::AlignLeft},    {QStringLiteral("Due"), 80, Qt::AlignLeft},
        {QStringLiteral("Amount"), 104, Qt::AlignRight},  {QStringLiteral("Status"), 84, Qt::AlignHCenter},
        {QStringLiteral("Actions"), 104, Qt::AlignRight},
    };
    return columns;
}

QList<QRectF> RevenueColumns::cells(const QList<GridColumn> &columns, const QRectF &content)
{
    // Starts with the gaps between columns (none for an empty list) and adds each width; a column
    // of width 0 adds nothing and counts as flexible.
    qreal fixed = spacing * std::max<qsizetype>(columns.size() - 1, 0);
    int flexible = 0;
    for (const GridColumn &column : columns) {
        fixed += column.width;
        if (column.width <= 0)
            ++flexible;
    }
    // Flexible columns split what is left equally; when the fixed part already fills the content
    // they get 0 and the fixed columns run past the right edge rather than shrinking. With no
    // flexible column the leftover stays unused.
    const qreal share = flexible ? std::max<qreal>(content.width() - fixed, 0) / flexible : 0;
    QList<QRectF> cells;
    qreal x = content.left();
    for (const GridColumn &column : columns) {
        const qreal width = column.width > 0 ? column.width : share;
        cells.append(QRectF(x, content.top(), width, content.height()));
        x += width + spacing;
    }
    return cells;
}

// ---- header ----

ColumnHeaderRow::ColumnHeaderRow(const QList<GridColumn> &columns, QWidget *parent)
    : QWidget(parent), m_columns(columns)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ColumnHeaderRow::sizeHint() const
{
    // Counts both side paddings, each fixed width and one spacing per column; flexible columns add
    // no width of their own here.
    qreal width = 2 * RevenueColumns::rowPaddingH;
    for (const GridColumn &column : m_columns)
        width += column.width + RevenueColumns::spacing;
    // The 26 is the 13-pixel top and bottom inset that paintEvent applies.
    return QSize(int(width), QFontMetrics(headerFont()).height() + 26);
}

void ColumnHeaderRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF content =
        QRectF(rect()).adjusted(RevenueColumns::rowPaddingH, 13, -RevenueColumns::rowPaddingH, -13);
    const QList<QRectF> cells = RevenueColumns::cells(m_columns, content);
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        drawCellText(painter, cells[i], m_columns[i].alignment, headerFont(), colorFromHex("#939aa6"),
                     m_columns[i].header.toUpper());
}

// ---- product rows ----

ProductRowDelegate::ProductRowDelegate(RecordTableModel<RevenueModel::ProductLine> &rows, QObject *parent)
    : QStyledItemDelegate(parent), m_rows(rows)
{
}

int ProductRowDelegate::rowHeight()
{
    return 1 + productPadV * 2 + int(chipSize);
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The list uses uniform item sizes and only the height matters; the width is a nominal value.
    return QSize(400, rowHeight());
}

void ProductRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // An index outside the row list draws nothing instead of reading past it.
    if (index.row() < 0 || index.row() >= m_rows.rowCount())
        return;
    const RevenueModel::ProductLine &line = m_rows.row(index.row());
    // Saved because the helpers change font, pen and render hint on the shared painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    drawDivider(*painter, r);
    // The top inset of 1 + padding keeps content below the divider.
    const QRectF content = QRectF(r).adjusted(RevenueColumns::rowPaddingH, 1 + productPadV,
                                              -RevenueColumns::rowPaddingH, -productPadV);
    const QList<QRectF> cells = RevenueColumns::cells(RevenueColumns::products(), content);

    // Product: chip, then the name over the kind pill and the SKU.
    const QRectF product = cells[0];
    const QRectF chip(product.left(), product.center().y() - chipSize / 2, chipSize, chipSize);
    QPainterPath square;
    // Radius 0.29 × 40 ≈ 11.6 points; the initial is drawn at 0.4 × 40 = 16 points, centred in the
    // chip.
    square.addRoundedRect(chip, chipSize * 0.29, chipSize * 0.29);
    painter->fillPath(square, colorFromHex(line.colorHex));
    drawCellText(*painter, chip, Qt::AlignHCenter, Fonts::text(chipSize * 0.4, QFont::Bold), Qt::white,
                 line.initial);
    const qreal textLeft = chip.right() + 12;
    const qreal textWidth = std::max<qreal>(product.right() - textLeft, 0);
    const QFont nameFont = Fonts::text(14, QFont::DemiBold);
    const QFont pillFont = Fonts::text(11, QFont::DemiBold);
    const QFont skuFont = Fonts::mono(11.5, QFont::DemiBold);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal pillHeight = QFontMetricsF(pillFont).height() + 6;
    // Name, a 3-pixel gap and the pill form one block centred on the cell, so the two lines stay
    // balanced whatever the fonts' heights.
    const qreal block = nameHeight + 3 + pillHeight;
    const qreal top = product.center().y() - block / 2;
    drawCellText(*painter, QRectF(textLeft, top, textWidth, nameHeight), Qt::AlignLeft, nameFont,
                 colorFromHex("#1b1f27"), line.name);
    // The pill starts at textLeft and may take the whole text width; its returned box places the
    // SKU 7 pixels to its right, in the pill's own vertical band.
    const QRectF pill =
        drawPill(*painter, QPointF(0, top + nameHeight + 3 + pillHeight / 2), textLeft, line.kind, pillFont,
                 colorFromHex("#eef1f6"), colorFromHex("#6a6f7a"), textWidth, false);
    const qreal skuLeft = pill.right() + 7;
    drawCellText(*painter,
                 QRectF(skuLeft, pill.top(), std::max<qreal>(product.right() - skuLeft, 0), pill.height()),
                 Qt::AlignLeft, skuFont, colorFromHex("#939aa6"), line.sku);

    const QFont figure = Fonts::mono(13.5, QFont::DemiBold);
    drawCellText(*painter, cells[1], Qt::AlignRight, figure, colorFromHex("#6a6f7a"), line.price);
    drawCellText(*painter, cells[2], Qt::AlignRight, figure, colorFromHex("#1b1f27"), line.units);
    drawCellText(*painter, cells[3], Qt::AlignRight, figure, colorFromHex("#1b1f27"), line.gross);
    drawCellText(*painter, cells[4], Qt::AlignRight, Fonts::mono(13, QFont::DemiBold),
                 line.hasCommission ? colorFromHex("#b08a3a") : colorFromHex("#939aa6"), line.commission);
    drawCellText(*painter, cells[5], Qt::AlignRight, Fonts::mono(14, QFont::Bold), colorFromHex("#154f3d"),
                 line.net);
    // Drawn last so the focus ring sits above the row's content.
    drawRowFocus(*painter, option);
    painter->restore();
}

// ---- invoice rows ----

InvoiceRowDelegate::InvoiceRowDelegate(RecordTableModel<RevenueModel::InvoiceLine> &rows, QObject *parent)
    : QStyledItemDelegate(parent), m_rows(rows)
{
}

int InvoiceRowDelegate::rowHeight()
{
    return 1 + invoicePadV * 2 + int(actionSize);
}

QSize InvoiceRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(600, rowHeight());
}

namespace {

// Repeats paint's content rectangle so the button geometry here matches what paint draws; the
// Actions column is the last cell.
QRectF actionsCell(const QRect &rowRect)
{
    const QRectF content = QRectF(rowRect).adjusted(RevenueColumns::rowPaddingH, 1 + invoicePadV,
                                                    -RevenueColumns::rowPaddingH, -invoicePadV);
    return RevenueColumns::cells(RevenueColumns::invoices(), content).last();
}

} // namespace

QRectF InvoiceRowDelegate::markPaidButton(const QRect &rowRect)
{
    const QRectF cell = actionsCell(rowRect);
    // Mark-paid sits flush right and vertically centred: in a cell ending at x = 780 it spans
    // 750–780.
    return QRectF(cell.right() - actionSize, cell.center().y() - actionSize / 2, actionSize, actionSize);
}

QRectF InvoiceRowDelegate::previewButton(const QRect &rowRect, bool canMarkPaid)
{
    const QRectF cell = actionsCell(rowRect);
    // With a mark-paid button, preview moves one button plus the 5-point gap to its left (715–745
    // in the same cell); without one it takes the flush-right slot.
    const qreal right = canMarkPaid ? cell.right() - actionSize - actionSpacing : cell.right();
    return QRectF(right - actionSize, cell.center().y() - actionSize / 2, actionSize, actionSize);
}

InvoiceRowDelegate::Hit InvoiceRowDelegate::hit(const QRect &rowRect, const QPoint &pos, bool canMarkPaid)
{
    // Preview is tested first; the mark-paid rectangle counts only when that button is drawn, so a
    // click where it would sit on a paid invoice falls through to the row.
    if (previewButton(rowRect, canMarkPaid).contains(pos))
        return Hit::preview;
    if (canMarkPaid && markPaidButton(rowRect).contains(pos))
        return Hit::markPaid;
    return Hit::row;
}

QColor InvoiceRowDelegate::statusBackground(Invoice::Status status)
{
    // Each status has its own tint; the value after the switch covers an enum value outside the
    // four cases and matches Draft.
    switch (status) {
    case Invoice::Status::Draft:
        return colorFromHex("#ebedf2");
    case Invoice::Status::Sent:
        return colorFromHex("#e8eef7");
    case Invoice::Status::Paid:
        return colorFromHex("#e7f1ec");
    case Invoice::Status::Overdue:
        return colorFromHex("#f6e7e0");
    }
    return colorFromHex("#ebedf2");
}

QColor InvoiceRowDelegate::statusForeground(Invoice::Status status)
{
    switch (status) {
    case Invoice::Status::Draft:
        return colorFromHex("#686d78");
    case Invoice::Status::Sent:
        return colorFromHex("#2a4d74");
    case Invoice::Status::Paid:
        return colorFromHex("#154f3d");
    case Invoice::Status::Overdue:
        return colorFromHex("#9a4f30");
    }
    return colorFromHex("#686d78");
}

namespace {

void drawAction(QPainter &painter, const QRectF &box, const QString &symbol, const QColor &fg,
                const QColor &bg, const QColor &border)
{
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, bg);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // The border is stroked half a pixel inside the box with a radius half a pixel smaller, so the
    // 1-pixel line lies within the filled shape instead of straddling its edge.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    if (symbol == QLatin1String("checkmark")) {
        // Drawn: the icon theme's check mark is a filled box once tinted.
        const QPointF c = box.center();
        QPainterPath tick;
        tick.moveTo(c + QPointF(-4.5, 0.5));
        tick.lineTo(c + QPointF(-1.5, 3.5));
        tick.lineTo(c + QPointF(4.5, -3.5));
        painter.setPen(QPen(fg, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        return;
    }
    // The pixmap is made at the painter's device pixel ratio (1 when it has no device) and drawn
    // at its logical size, pixel size ÷ ratio, centred in the box; when the registry gives a null
    // pixmap only the box is drawn.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = IconRegistry::pixmap(symbol, fg, 14, dpr);
    if (!icon.isNull()) {
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatioF();
        painter.drawPixmap(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                                  size.width(), size.height()),
                           icon, QRectF(icon.rect()));
    }
}

} // namespace

void InvoiceRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (index.row() < 0 || index.row() >= m_rows.rowCount())
        return;
    const RevenueModel::InvoiceLine &line = m_rows.row(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    drawDivider(*painter, r);
    const QRectF content = QRectF(r).adjusted(RevenueColumns::rowPaddingH, 1 + invoicePadV,
                                              -RevenueColumns::rowPaddingH, -invoicePadV);
    const QList<QRectF> cells = RevenueColumns::cells(RevenueColumns::invoices(), content);
    // Invoice numbers take the theme accent moved 30 % toward black in Oklab, so they follow the
    // current theme.
    const QColor numberColor = mixOklab(rgbComponents(Theme::current().accentHex()), blackComponents(), 0.3);
    drawCellText(*painter, cells[0], Qt::AlignLeft, Fonts::mono(13, QFont::DemiBold), numberColor,
                 line.number);
    drawCellText(*painter, cells[1], Qt::AlignLeft, Fonts::text(14, QFont::DemiBold), colorFromHex("#1b1f27"),
                 line.client);
    drawCellText(*painter, cells[2], Qt::AlignLeft, Fonts::text(13), colorFromHex("#6a6f7a"), line.issued);
    drawCellText(*painter, cells[3], Qt::AlignLeft, Fonts::text(13), colorFromHex("#6a6f7a"), line.due);
    drawCellText(*painter, cells[4], Qt::AlignRight, Fonts::mono(14, QFont::DemiBold),
                 colorFromHex("#1b1f27"), line.amount);
    // A purchase wears the plain tone of an invoice that counts nowhere.
    const Invoice::Status tone = line.purchase ? Invoice::Status::Draft : line.status;
    // The pill is centred in the Status cell and never wider than it.
    drawPill(*painter, cells[5].center(), 0, line.statusText, Fonts::text(12, QFont::DemiBold),
             statusBackground(tone), statusForeground(tone), cells[5].width(), true);
    // Preview is always drawn; its position depends on canMarkPaid the same way hit() computes it,
    // since both call previewButton with that flag.
    drawAction(*painter, previewButton(r, line.canMarkPaid), QStringLiteral("eye"), colorFromHex("#6a6f7a"),
               colorFromHex("#ffffff"), colorFromHex("#e4e7ee"));
    if (line.canMarkPaid)
        drawAction(*painter, markPaidButton(r), QStringLiteral("checkmark"), colorFromHex("#154f3d"),
                   colorFromHex("#e7f1ec"), colorFromHex("#cfe6da"));
    drawRowFocus(*painter, option);
    painter->restore();
}

} // namespace kestova
