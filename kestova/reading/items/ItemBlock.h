#pragma once

#include "kestova/reading/items/ItemChoice.h"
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

// What the reader made of each line of one receipt, and by which rule: what
// tells why a row went. Filled only when a caller passes one; reading without
// it costs nothing more.
struct ItemTrace {
    enum class Role {
        item,    // a row kept as an item
        name,    // (part of) an item's name, or its article code
        note,    // a note under an item
        figure,  // a figure of the receipt: a total, tax, tender, charge, count
        header,  // a column header
        leftOut, // a row or a line of the items the reading leaves out
        other,   // the shop's lines, the footer, blank lines
    };
    struct Line {
        QString text;
        Role role = Role::other;
        QString rule; // what decided, in words
    };
    QList<Line> lines; // one per line read, in order
    bool addsUp = false;

    static QString roleName(Role role);
    // One printed line per line read: its number, role, rule and text.
    QStringList describe() const;
};

ItemBlockReading readItemBlock(const QStringList &lines, const ItemSums &sums, ItemTrace *trace = nullptr);

} // namespace kestova::ReceiptFieldMapper
