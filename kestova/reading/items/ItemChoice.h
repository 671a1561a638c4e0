#pragma once

#include <QList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The figures a receipt's items come to: the subtotal when the prices leave
// the tax out, the total when they include it, or the total less the tax and
// any service charge.
struct ItemSums {
    std::optional<double> subtotal;
    std::optional<double> total;
    std::optional<double> tax;
    std::optional<double> serviceCharge;

    // The amounts the items may come to, each to the cent.
    QList<double> targets() const;
};

// One row of a receipt as the choice sees it: the amount read, whether the
// row counts in the reading as read, whether it may be taken in or left out
// (a row without a name or price of its own, or under a figure's label), and
// the amount of its other reading (quantity × unit price as printed, when the
// printed amount was misread). A row that is neither doubtful nor has another
// reading stays as read: a printed, named, priced row is never dropped.
struct RowReading {
    double amount = 0;
    bool in = true;
    bool doubtful = false;
    std::optional<double> otherAmount;
};

// Which rows count and which take their other reading.
struct ItemChoice {
    QList<bool> in;
    QList<bool> other;
    bool addsUp = false;
};

// The reading of the rows that comes to one of the figures, changing as few
// rows as it can (a doubtful row in or out, a row to its other reading; at
// most three changes); the rows as read when no such reading exists. Costs
// a number of steps linear in the rows for up to two changes and their square
// for three, which are tried only for a few hundred changeable rows.
ItemChoice chooseItemReading(const QList<RowReading> &rows, const ItemSums &sums);

} // namespace kestova::ReceiptFieldMapper
