#pragma once

#include <QStyledItemDelegate>

namespace kestova {

// Paints one vendor card of the grid: type chip and transaction count, name,
// contact line, and the Paid, Received and (when owed) Owed figures. The
// grid gives every item the same cell; the card keeps to the top of it,
// leaving the gap to the next column and row.
class VendorCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int gap = 16;
    static constexpr int minColumnWidth = 280;
    static constexpr int figuresHeight = 54;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell of every item, set by the grid from its width.
    void setCell(QSize cell, int columns);
    QSize cell() const { return m_cell; }
    int columns() const { return m_columns; }

    // A card's height with and without the contact line.
    static int cardHeight(bool withContactLine);
    // The card inside the cell at `cell`.
    QRect cardRect(const QRect &cell, bool withContactLine) const;

    // Cards painted since the delegate was made (the tests read it).
    int paintCount() const { return m_paints; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QSize m_cell{minColumnWidth + gap, 200};
    int m_columns = 1;
    mutable int m_paints = 0;
};

} // namespace kestova
