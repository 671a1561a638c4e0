#pragma once

#include "kestova/reading/items/ItemBlock.h"
#include "kestova/services/ParsedLineItem.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The item rows of a receipt (and the free-text note rows that follow items),
// in line order, as the item block reads them (readItemBlock), checked
// against the figures the items should come to.
QList<ParsedLineItem> mapLineItems(const QStringList &lines, const ItemSums &sums);
// The same, checked against one figure the items should come to.
QList<ParsedLineItem> mapLineItems(const QStringList &lines, std::optional<double> subtotal);

} // namespace kestova::ReceiptFieldMapper
