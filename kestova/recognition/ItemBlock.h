#pragma once

#include "kestova/services/ParsedLineItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The figures a receipt's items come to: the subtotal when the prices leave
// the tax out, the total when they include it (or the total less the tax).
struct ItemSums {
    std::optional<double> subtotal;
    std::optional<double> total;
    std::optional<double> tax;

    bool any() const { return subtotal || total; }
    // `sum` is one of those figures, to the cent.
    bool reached(double sum) const;
};

// One printed line read as an item row: the amount it charges, the quantity
// and unit price its columns show, and the text that names it.
struct ItemColumns {
    double amount = 0;
    double quantity = 1;
    double unitPrice = 0;
    // Quantity and unit price were both printed and come to the amount (or
    // the line prints only "quantity × price", whose product is the amount).
    bool priced = false;
    // The line prints "quantity × price" and no amount of its own.
    bool productOnly = false;
    QString name; // without row number, article code, columns and tax marks
    std::optional<QString> code;
    // Quantity and unit price columns that do not come to the amount: one of
    // the figures was misread, or a discount stands between them. The
    // receipt's figures decide which reading is the item's.
    struct Product {
        double quantity = 1;
        double unitPrice = 0;
    };
    std::optional<Product> otherReading;
};

// Which of two price columns a receipt prints first, as its column header
// says; unknown without one.
enum class ColumnOrder { unknown, quantityFirst, priceFirst };

// The line as an item row; none when it ends in no amount.
std::optional<ItemColumns> readItemColumns(const QString &line, ColumnOrder order = ColumnOrder::unknown);

// The name a line of text gives an item, without row number, article code
// and tax marks, and the code it carries.
struct ItemName {
    QString text;
    std::optional<QString> code;
};
ItemName itemNameOf(const QString &line);

// The items of a receipt read as a person reads them: the block of rows
// between the column header (or the shop's header) and the totals, each row's
// columns, its name printed on the line above or below it or over two lines,
// and, where a row may or may not be an item, the reading whose items come to
// the receipt's figures. `addsUp` tells whether they do.
struct ItemBlockReading {
    QList<ParsedLineItem> rows;
    bool addsUp = false;
    // The first total that states an amount (below any column header): no
    // line past it is an item. The number of lines when there is none.
    qsizetype itemsEnd = 0;
};
ItemBlockReading readItemBlock(const QStringList &lines, const ItemSums &sums);

} // namespace kestova::ReceiptFieldMapper
