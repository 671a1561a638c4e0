#pragma once

#include "kestova/services/ParsedLineItem.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The item rows of a receipt (and the free-text note rows that follow items),
// in line order. When no item row is found, or the rows miss `subtotal` by
// 0.02 or more, the paired-line reader's rows are taken when it finds any.
QList<ParsedLineItem> mapLineItems(const QStringList &lines, std::optional<double> subtotal);

// Item names and prices printed on separate lines; none when the receipt is
// not laid out that way.
std::optional<QList<ParsedLineItem>> pairedLineItems(const QStringList &lines,
                                                     std::optional<double> subtotal);

} // namespace kestova::ReceiptFieldMapper
