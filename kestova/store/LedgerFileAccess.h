#pragma once

#include <functional>

namespace kestova {

// What the store uses of a persistence that keeps the ledger in a file with a
// synced copy, beyond loading and saving. A persistence without a file (a
// test double, say) simply does not offer it, and the store then skips the
// steps that need it.
class LedgerFileAccess {
public:
    struct CloudCallbacks {
        std::function<void()> cloudFileChanged;
        std::function<void()> readyForFirstUpload;
        std::function<void(bool)> networkChanged;
    };

    virtual ~LedgerFileAccess() = default;

    // A ledger exists locally or, with sync on, as the synced copy; tells a
    // failed read of an existing ledger from a first start.
    virtual bool ledgerFileExists() = 0;

    // The sync folder is set up and usable (the account is present).
    virtual bool cloudAccountPresent() = 0;
    // The synced ledger or its download placeholder exists. Touches only the
    // file system, so it may run on a worker thread.
    virtual bool cloudCopyExists() = 0;

    // Installs the callbacks (replacing earlier ones) and starts watching the
    // synced copy; called again it restarts the watch. Callbacks arrive on the
    // GUI thread.
    virtual void startCloudMonitoring(CloudCallbacks callbacks) = 0;

    // The synced copy may be written.
    virtual void setCloudReady(bool ready) = 0;
    // Makes the next notice of the synced file count as new.
    virtual void forgetLoadedCloudModDate() = 0;
    // The local ledger file exists.
    virtual bool localLedgerExists() = 0;
    // The synced ledger or its download placeholder exists.
    virtual bool cloudLedgerExists() = 0;
    // Copies the local ledger to the synced folder; false when it could not.
    virtual bool seedCloudCopyFromLocal() = 0;
};

} // namespace kestova
