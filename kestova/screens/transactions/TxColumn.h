#pragma once

#include <QString>

#include <array>

namespace kestova {

// The transaction list's sortable columns, in header order.
enum class TxColumn { date, merchant, category, method, status, amount };

inline constexpr std::array<TxColumn, 6> allTxColumns = {TxColumn::date,     TxColumn::merchant,
                                                         TxColumn::category, TxColumn::method,
                                                         TxColumn::status,   TxColumn::amount};

// "Date", "Merchant", ... as the header shows them (before upper-casing).
QString txColumnTitle(TxColumn column);
// Text columns start A to Z; dates start newest first, amounts largest first.
bool txColumnStartsAscending(TxColumn column);

} // namespace kestova
