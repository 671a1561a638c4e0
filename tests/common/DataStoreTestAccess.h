#pragma once

#include "kestova/store/DataStore.h"

#include <utility>

namespace kestova {

// The tests' way into the store's private ledger writes (a friend of
// DataStore; only tests define it). mutate() takes the store's own validated
// path, refusals included; setData() replaces the whole ledger as a load does.
class DataStoreTestAccess {
public:
    template <class Fn> static bool mutate(DataStore &store, Fn &&fn)
    {
        return store.mutateData(std::forward<Fn>(fn));
    }
    static void setData(DataStore &store, AppData data) { store.setData(std::move(data)); }
};

} // namespace kestova
