/*
 * Draws the list's header band: six clickable column titles placed with the same cell geometry as
 * the rows, on a tinted strip whose top corners follow the card's rounding. The band makes one
 * button per column and passes their clicks on as columnClicked. It also marks the sort column
 * when setSort is called. Each button paints its own upper-case title, the sort arrow and the
 * focus ring.
 */
#include "kestova/screens/transactions/TxHeaderBand.h"

#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/screens/transactions/TransactionRowDelegate.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace kestova {

namespace {

// The font upper-cases on its own, so the button's text keeps its original case for the accessible
// name.
QFont titleFont()
{
    QFont font = Fonts::text(11.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

const QColor &headerTint()
{
    static const QColor tint(QStringLiteral("#f7f9fc"));
    return tint;
}

} // namespace

TxHeaderButton::TxHeaderButton(TxColumn column, QWidget *parent) : QAbstractButton(parent), m_column(column)
{
    setText(txColumnTitle(column));
    setAccessibleName(txColumnTitle(column));
    setFont(titleFont());
    setCursor(Qt::PointingHandCursor);
    // Tab only: a click sorts without taking the keyboard from where it was.
    setFocusPolicy(Qt::TabFocus);
}

QString TxHeaderButton::arrowSymbol() const
{
    if (!m_sorted)
        return {};
    return m_ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
}

void TxHeaderButton::setSort(bool sorted, bool ascending)
{
    m_sorted = sorted;
    m_ascending = ascending;
    update();
}

QSize TxHeaderButton::sizeHint() const
{
    // The width is measured on the upper-cased text to match what paintEvent draws, plus 14 pixels
    // of slack.
    return QSize(fontMetrics().horizontalAdvance(text().toUpper()) + 14, fontMetrics().height());
}

void TxHeaderButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_sorted ? Palette::ink() : Palette::inkMuted();
    const QFontMetrics metrics(font());
    const QString title = text().toUpper();
    // 4 pixels of gap plus the 9-pixel arrow, reserved only on the sort column.
    const int arrow = m_sorted ? 4 + 9 : 0;
    // The text is capped so the arrow always fits. For example, a 60-pixel button with an arrow
    // leaves at most 47 pixels, and a longer title is elided.
    const int textWidth = std::min(metrics.horizontalAdvance(title) + 1, std::max(0, width() - arrow));
    const bool trailing = m_column == TxColumn::amount;
    // The amount title and its arrow are pushed to the right edge; the other titles start at the
    // left.
    int x = trailing ? width() - textWidth - arrow : 0;
    p.setFont(font());
    p.setPen(color);
    p.drawText(QRect(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(title, Qt::ElideRight, textWidth));
    if (m_sorted) {
        x += textWidth + 4;
        const QPixmap pix =
            IconRegistry::pixmap(arrowSymbol(), Palette::ink(), 9, p.device()->devicePixelRatioF());
        p.drawPixmap(QPoint(x, (height() - 9) / 2), pix);
    }
    if (hasFocus())
        ControlLook::paintFocusRing(p, QRectF(rect()), 4);
}

TxHeaderBand::TxHeaderBand(QWidget *parent) : QWidget(parent)
{
    for (TxColumn column : allTxColumns) {
        auto *button = new TxHeaderButton(column, this);
        m_buttons[size_t(column)] = button;
        connect(button, &QAbstractButton::clicked, this, [this, column] { emit columnClicked(column); });
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TxHeaderBand::setSort(TxColumn column, bool ascending)
{
    // Every button gets the same direction, but only the sort column's button paints an arrow for
    // it.
    for (TxHeaderButton *button : m_buttons)
        button->setSort(button->column() == column, ascending);
}

QSize TxHeaderBand::sizeHint() const
{
    // 600 pixels is a floor for the titles between the insets. Because minimumSizeHint returns the
    // same size, the band never gets narrower than this.
    return QSize(TransactionRowDelegate::insetH * 2 + 600,
                 QFontMetrics(titleFont()).height() + 2 * TransactionRowDelegate::insetV);
}

void TxHeaderBand::paintEvent(QPaintEvent *)
{
    // The band sits at the top of the card: its top corners follow the
    // card's rounding, inside its 1-pixel border.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = CardSurface::ordinaryRadius - 1;
    QPainterPath band;
    // The rect reaches one radius below the band, so only its top corners come out rounded. The
    // clip then cuts off the part below, and the 1-pixel insets keep the fill inside the card's
    // border.
    band.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, radius), radius, radius);
    p.setClipRect(rect());
    p.fillPath(band, headerTint());
}

void TxHeaderBand::resizeEvent(QResizeEvent *)
{
    const QRect inner = rect().adjusted(TransactionRowDelegate::insetH, TransactionRowDelegate::insetV,
                                        -TransactionRowDelegate::insetH, -TransactionRowDelegate::insetV);
    // The buttons are indexed in column order, which matches the order of the cells returned for
    // the same inner rect as the rows.
    const std::array<QRect, 6> cells = txColumnCells(inner);
    for (size_t i = 0; i < 6; ++i)
        m_buttons[i]->setGeometry(cells[i]);
}

} // namespace kestova
