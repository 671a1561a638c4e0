#pragma once

#include "kestova/model/AppData.h"

#include <optional>

namespace kestova {

// The storage the store is built with. Neither operation fails towards the
// caller: load() gives the ledger or none, save() hands the ledger to a
// background writer and returns at once.
class PersistenceService {
public:
    virtual ~PersistenceService() = default;
    virtual std::optional<AppData> load() = 0;
    virtual void save(const AppData &data) = 0;
};

} // namespace kestova
