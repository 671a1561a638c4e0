#pragma once

#include "kestova/model/OCRToken.h"
#include "kestova/model/ParsedFieldSnapshot.h"
#include "kestova/model/ReceiptChange.h"
#include "kestova/model/Transaction.h"
#include "kestova/services/ParsedReceipt.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The pure half of a refine: what a second reading of a receipt under review
// does to its transaction, and which of those changes the user is shown.
// Decided without the ledger; the store applies the results.
namespace kestova::RefineResults {

// A receipt's transaction after its second reading was applied.
struct Applied {
    // Every field the reading may set, set; the new text and tokens stored.
    Transaction txn;
    // What the receipt's queue row shows now (when it changed).
    std::optional<QString> rowMerchant;
    std::optional<QString> rowAmount;
    // The reading and the transaction as it was, over the pinned fields only.
    ParsedFieldSnapshot fromReading;
    ParsedFieldSnapshot fromBefore;
    // The reading contradicted a value the user fixed.
    bool contradicted = false;
    // The reading named a merchant that may be filed under a vendor card.
    bool linkVendor = false;
};

// Applies `reading` to the unpinned fields of `before`. A settled currency
// (`currencyReviewed`) keeps its amount and currency; a date later than
// tomorrow of `today` (a day key) is not taken. `newId` makes the ids of new
// payments and line items.
Applied apply(const Transaction &before, const ParsedReceipt &reading, const QString &rawText,
              const std::optional<QList<OCRToken>> &tokens, const std::function<QString()> &newId,
              const QString &today);

// The reading still lacks a merchant or an amount.
bool needsAttention(const Transaction &txn);

// The visible differences between the transaction before and after, as the
// user is shown them; none when nothing visible changed.
std::optional<ReceiptChange> changeOf(const Transaction &before, const Transaction &after);

} // namespace kestova::RefineResults
