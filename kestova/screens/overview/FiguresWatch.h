#pragma once

#include <QTimeZone>

#include <functional>

class QObject;

namespace kestova {

class DataStore;

// Calls `refresh` (in `receiver`'s lifetime) after each change that moves the
// selected month's figures or cards: the ledger parts they are computed from,
// the selected month, and the first change of the figures on a new local day
// (renewal countdowns). Changes of other parts (the import queue, vendors,
// learning) leave the screens alone, so a busy import does not recompute
// the month on every step.
void watchFigures(DataStore &store, const QTimeZone &timeZone, QObject *receiver,
                  std::function<void()> refresh);

} // namespace kestova
