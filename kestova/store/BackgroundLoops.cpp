// The store's repeating background work.
#include "kestova/store/DataStore.h"

namespace kestova {

void DataStore::startBackgroundLoops() {}

} // namespace kestova
