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

// The label of a row or line (the text before its amount) names one of the
// receipt's figures rather than something bought: a total, subtotal, tax or
// tax summary with its rate or code, cash, tender, change, rounding, a
// balance due, a card or payment, a discount, an item count. The whole label
// decides, not a word in it: "Change" and "Cash tendered" are figures, "Oil
// change" and "Change purse" are items. Words damaged by recognition
// ("Grand Tota", "TOTA1") still count.
bool isFigureRow(const QString &label);

// Text that is part of no item: thanks, greetings, return and exchange
// policies.
bool isNoItemText(const QString &text);

// No word of three letters: an article code or stock number ("9557368063013",
// "WA01 - 24"), not a name.
bool namesNothing(QStringView text);

} // namespace kestova::ReceiptFieldMapper
