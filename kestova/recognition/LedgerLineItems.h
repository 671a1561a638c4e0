#pragma once

#include "kestova/services/ParsedReceipt.h"

#include <QString>

namespace kestova::ReceiptFieldMapper {

// The parse as the ledger takes it: `sanitized`, and its line items without
// the rows that restate one of the receipt's figures or are a tax summary's
// code and rate (with the notes under them) and without notes that are no
// item (a thank-you, a return policy).
// Every other row stays as it was read, whether or not the rows add up to the
// receipt's figures: an invoice made from them makes up any difference on a
// line of its own.
ParsedReceipt ledgerLineItems(const ParsedReceipt &receipt);

} // namespace kestova::ReceiptFieldMapper
