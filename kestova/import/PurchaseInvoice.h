#pragma once

#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"

#include <optional>

// The invoice an itemised receipt becomes documents the purchase its
// transaction books: one total, one date and one currency with it, whichever
// reading or edit set them last.
namespace kestova::PurchaseInvoice {

// The invoice total that stands for the receipt behind `txn`: the amount the
// receipt printed, the other way round from the ledger (an expense is a
// positive invoice, a refund a negative one); none while the receipt has no
// total.
std::optional<double> totalOf(const Transaction &txn);

// Brings `invoice`, made from the receipt of a transaction that changed from
// `before` to `after`, in line with it. A new total keeps the invoice's lines
// and puts what they leave unexplained on one "Adjustment" line at the end
// (in place of one already there); a new date moves the issue date, and the
// paid and due dates that were the receipt's date. Nothing else changes, so
// what the user wrote on the invoice stays. True when the invoice changed.
bool follow(Invoice &invoice, const Transaction &before, const Transaction &after);

} // namespace kestova::PurchaseInvoice
