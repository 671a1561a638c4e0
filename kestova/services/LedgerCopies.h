#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestova {

// This computer's ledger file and the sync folder's, read together once the
// writes queued before are on disk: the plaintext of each that is there and
// opens with the ledger key, and what tells each write apart (its stamp,
// empty when there is no file).
struct LedgerCopies {
    std::optional<QByteArray> local;
    std::optional<QByteArray> synced;
    // The sync folder's file is there, whether or not it opens.
    bool syncedThere = false;
    // It is as this run last wrote it, so nobody else wrote it since.
    bool syncedIsOwnWrite = false;
    QString localStamp;
    QString syncedStamp;
};

} // namespace kestova
