#pragma once

#include <QFlags>
#include <QString>

namespace kestova {

// The parts of the ledger a change can touch. Each has its own change signal
// on the store, so a screen refreshes only what it shows.
enum class LedgerPart : unsigned {
    transactions = 1u << 0,  // txns
    vendors = 1u << 1,       // vendors
    subscriptions = 1u << 2, // subs
    budgets = 1u << 3,       // budgets
    products = 1u << 4,      // products
    invoices = 1u << 5,      // invoices
    queue = 1u << 6,         // imports and pendingDuplicates
    settings = 1u << 7,      // settings
    analysis = 1u << 8,      // analysisHistory and lastAnalysisDate
    learning = 1u << 9,      // vendorCorrections, parserAccuracy and merchantCategories
};
Q_DECLARE_FLAGS(LedgerParts, LedgerPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(LedgerParts)

} // namespace kestova
