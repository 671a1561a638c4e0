#pragma once

#include "kestova/recognition/ItemChoice.h"
#include "kestova/services/ParsedLineItem.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The items of a receipt read as a person reads them: the block of rows
// between the column header (or the shop's header) and the totals, each row's
// columns (or, where the columns cannot be placed, the plain row patterns),
// its name printed on the line above or below it or over two lines (names
// and prices printed on lines of their own pair up the same way), the notes
// under it, and, where a row may or may not be an item or reads two ways, the
// reading whose items come to the receipt's figures.
struct ItemBlockReading {
    // Item and note rows in line order.
    QList<ParsedLineItem> rows;
    // The items come to one of the figures.
    bool addsUp = false;
};
ItemBlockReading readItemBlock(const QStringList &lines, const ItemSums &sums);

} // namespace kestova::ReceiptFieldMapper
