#pragma once

#include "kestova/model/AppData.h"

#include <optional>

namespace kestova {

// Ledger storage as the store holds it. Neither operation fails towards the
// caller: a ledger that cannot be read is none, a write that fails leaves the
// previous file in place.
class PersistenceService {
public:
    virtual ~PersistenceService() = default;

    // Reads and opens the active ledger file. Safe from a worker thread.
    virtual std::optional<AppData> load() = 0;
    // Has the ledger written in the background; returns at once.
    virtual void save(const AppData &data) = 0;
};

} // namespace kestova
