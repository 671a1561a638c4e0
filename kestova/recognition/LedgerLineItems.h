#pragma once

#include "kestova/services/ParsedReceipt.h"

#include <QString>

namespace kestova::ReceiptFieldMapper {

// The parse as the ledger takes it: `sanitized`, and its line items held
// against the receipt's own figures. Rows that restate a figure (tax summary,
// subtotal, total, tender, change, rounding) are never items, and the notes
// under them go with them. The items left must add up to the subtotal or the
// total within a cent per item, before or after the discount the receipt
// prints; otherwise the parse keeps no line items at all, since a list that
// does not add up would only make a wrong invoice. Only ever empties.
ParsedReceipt ledgerLineItems(const ParsedReceipt &receipt);

// A row description that names one of the receipt's figures (a total, a
// tax or its summary, a tender, change or rounding) rather than something
// bought.
bool isFigureRow(const QString &description);

// Whether item amounts summing to `itemSum` (`count` rows) agree with the
// amount `target` the receipt prints: within a cent per row.
bool itemsMatch(double itemSum, qsizetype count, double target);

} // namespace kestova::ReceiptFieldMapper
