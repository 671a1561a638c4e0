#pragma once

#include "kestova/model/AppData.h"
#include "kestova/store/LedgerPart.h"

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
std::optional<QString> validateLedgerChange(const AppData &before, const AppData &after, LedgerParts parts);

} // namespace kestova
