#pragma once

#include "kestova/model/AppData.h"
#include "kestova/store/LedgerPart.h"

#include <functional>
#include <optional>

namespace kestova {

// Largest magnitude any stored number may have. Far above any amount a
// workspace holds, and low enough that sums, products and cents of stored
// values stay finite and exact to the cent.
inline constexpr double maxStoredMagnitude = 1e13;

// The parts whose content differs between the two ledgers. Lists the change
// left alone still share their storage, so only touched lists are compared.
LedgerParts changedLedgerParts(const AppData &before, const AppData &after);

// Checks what a change wrote: every new or changed record holds only finite
// numbers within maxStoredMagnitude, keeps its id (or budget category)
// unique, and the references it wrote resolve (an import row's transaction
// and invoice, a parked duplicate's original). Records the change left alone are not
// judged, so a stored oddity never blocks an unrelated edit. The reason a
// change is refused, or none.
// `txnIdInLedger`, when given, answers whether a transaction of `after`
// holds an id (the store keeps an index); without it the list is walked.
using TxnIdLookup = std::function<bool(const QString &id)>;
std::optional<QString> validateLedgerChange(const AppData &before, const AppData &after, LedgerParts parts,
                                            const TxnIdLookup &txnIdInLedger = {});

// Checks one transaction a change writes in place at `index`, the rest of
// the list untouched: its numbers as above, and its id, which `idTaken` says
// another transaction already holds.
std::optional<QString> validateTransactionWrite(const Transaction &txn, qsizetype index, bool idTaken);

// Checks one queue row a change puts in place over `earlier` at `index`, the
// rest of the list untouched: its numbers, its id (which `idTaken` says
// another row already holds), and the references it changed, which must
// resolve in `after` (its transactions found by `txnIdInLedger` when given).
std::optional<QString> validateRowWrite(const ImportRecord &row, const ImportRecord &earlier, qsizetype index,
                                        bool idTaken, const AppData &after,
                                        const TxnIdLookup &txnIdInLedger = {});

// Checks the cards a change writes in place, the rest of the list
// untouched, as validateLedgerChange() judges the list they leave: every
// card from the first to the last that differs from the card at its place
// before must hold an id no other card holds (a card holds no numbers and
// no references). `replaced` puts cards over the ones at their places,
// `takenAscending` takes others out (places of `before`, all distinct);
// `idCountAfter` counts the cards holding an id once the writes are made.
std::optional<QString> validateCardWrites(const QList<Vendor> &before,
                                          const QList<std::pair<qsizetype, const Vendor *>> &replaced,
                                          const QList<qsizetype> &takenAscending,
                                          const std::function<int(const QString &id)> &idCountAfter);

} // namespace kestova
