#pragma once

#include "kestova/recognition/ItemBlock.h"
#include "kestova/services/ParsedLineItem.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The item rows of a receipt (and the free-text note rows that follow items),
// in line order. The rows are read from the item block (readItemBlock); when
// they do not come to the receipt's figures, the rows the row patterns read
// line by line, or else the paired-line reader's, are taken when they do.
// When none does, the block's rows stand, else the patterns'.
QList<ParsedLineItem> mapLineItems(const QStringList &lines, const ItemSums &sums);
// The same, checked against one figure the items should come to.
QList<ParsedLineItem> mapLineItems(const QStringList &lines, std::optional<double> subtotal);

// The row patterns' reading, line by line, of the item rows and the notes
// below them, with names printed beside coded rows.
QList<ParsedLineItem> patternLineItems(const QStringList &lines);

// A totals, tax, fee, payment or card line: one whose label (the text before
// its first amount, or the whole line) names a figure.
bool isSummaryLine(const QString &line);

// Item names and prices printed on separate lines; none when the receipt is
// not laid out that way.
std::optional<QList<ParsedLineItem>> pairedLineItems(const QStringList &lines,
                                                     std::optional<double> subtotal);

} // namespace kestova::ReceiptFieldMapper
