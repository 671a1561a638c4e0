/*
 * Returns the item rows that readItemBlock reads from a receipt's lines; the overload taking one
 * optional subtotal wraps it in an otherwise default ItemSums.
 */
#include "kestova/reading/items/LineItems.h"

namespace kestova::ReceiptFieldMapper {

QList<ParsedLineItem> mapLineItems(const QStringList &lines, const ItemSums &sums)
{
    return readItemBlock(lines, sums).rows;
}

QList<ParsedLineItem> mapLineItems(const QStringList &lines, std::optional<double> subtotal)
{
    ItemSums sums;
    sums.subtotal = subtotal;
    return mapLineItems(lines, sums);
}

} // namespace kestova::ReceiptFieldMapper
