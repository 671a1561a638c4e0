#pragma once

#include "kestova/model/AppData.h"
#include "kestova/model/LedgerSnapshot.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestova {

// The storage the store is built with. load() gives the ledger or none;
// save() hands the ledger to a background writer and returns at once. What
// became of each write arrives later through the save report. A save takes
// a snapshot (a plain AppData is one): the ledger as it was when the save
// was asked for, whatever its owner changes while the writer works. Saves
// made while earlier ones wait for the writer may be written as one, of the
// newest ledger.
class PersistenceService {
public:
    // Called once per write on the thread that owns the persistence: none
    // when the ledger reached the disk, else why it did not, in words for
    // the user.
    using SaveReport = std::function<void(const std::optional<QString> &failure)>;

    virtual ~PersistenceService() = default;
    virtual std::optional<AppData> load() = 0;
    virtual void save(const LedgerSnapshot &ledger) = 0;
    // Like save(), finished: resumes once the write that holds this ledger
    // (and every one before it) has ended, with none when the ledger reached
    // the disk, else why not. The save report hears of it as of any write.
    virtual QCoro::Task<std::optional<QString>> saveAndWait(LedgerSnapshot ledger)
    {
        save(ledger);
        co_return std::nullopt;
    }
    // Replaces the earlier report; a persistence that cannot fail ignores it.
    virtual void setSaveReport(SaveReport report) { (void)report; }
};

} // namespace kestova
