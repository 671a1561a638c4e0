#pragma once

#include <QRect>
#include <QStyledItemDelegate>

#include <array>

namespace kestova {

// The six cells of a list row or of the header band: fixed 78, three
// flexible columns of at least 120, 110 and 90, fixed 96 and fixed 110, with
// the grid's spacing between them, inside `inner` (the row without its insets).
std::array<QRect, 6> txColumnCells(const QRect &inner);

// Paints one transaction row of the list from the model's roles: date,
// merchant (spinner while refining, globe for an unsettled foreign receipt),
// category with its dot, method, status pill and signed amount. A divider
// line runs along the top of every row.
class TransactionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int insetH = 20;
    static constexpr int insetV = 14;
    static constexpr int rowHeight = 50;
    static constexpr int columnSpacing = 8;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kestova
