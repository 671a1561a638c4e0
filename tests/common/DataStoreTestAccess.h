#pragma once

#include "kestova/store/DataStore.h"

#include <algorithm>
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
    // As when the sync folder came back and both copies had changed.
    static void setSyncConflict(DataStore &store, DataStore::SyncConflict conflict)
    {
        store.m_syncConflict = std::move(conflict);
        emit store.syncFolderNoticeChanged();
    }
    // The store's transaction index with its name keys, as its writes have
    // left it.
    static const TransactionIndex &transactionIndex(const DataStore &store) { return store.txnKeyIndex(); }
    // Whether the store holds its transaction index built (rather than to be
    // built at its next use).
    static bool transactionIndexBuilt(const DataStore &store) { return store.m_txnIndex.isBuilt(); }
    // A read of the ledger is under way (the start-up load or a retry).
    static bool readingLedger(const DataStore &store) { return store.m_loadInFlight; }
    // One change written in place: transactions put over the given places
    // (or one put first, at place -1) and queue rows put over theirs.
    static bool writeInPlace(DataStore &store, const QList<std::pair<qsizetype, Transaction>> &txns,
                             const QList<std::pair<qsizetype, ImportRecord>> &rows = {})
    {
        DataStore::InPlaceWrites writes;
        for (const auto &[at, record] : txns) {
            writes.txns.append(
                {at < 0 ? DataStore::TxnWrite::Kind::prepend : DataStore::TxnWrite::Kind::replace,
                 std::max<qsizetype>(at, 0), record});
        }
        for (const auto &[at, record] : rows)
            writes.rows.append({at, record});
        return store.writeInPlace(std::move(writes), [](AppData &) {});
    }
};

} // namespace kestova
