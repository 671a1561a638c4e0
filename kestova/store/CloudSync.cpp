// Effects of the persistence's notices about the synced copy.
#include "kestova/store/DataStore.h"

#include "kestova/services/PersistenceService.h"
#include "kestova/store/LedgerFileAccess.h"

namespace kestova {

namespace {

const QString parsingStatus = QStringLiteral("Parsing\u2026");

} // namespace

void DataStore::handleCloudFileChanged()
{
    setLastSyncDate(m_clock.now());
    if (!m_fileAccess)
        return;
    for (const ImportRecord &row : std::as_const(m_data.imports)) {
        if (row.status == parsingStatus) {
            // A running import keeps its in-memory ledger; the next notice of
            // the same file counts as new.
            m_fileAccess->forgetLoadedCloudModDate();
            return;
        }
    }
    std::optional<AppData> loaded = m_persistence->load();
    if (!loaded) {
        m_fileAccess->forgetLoadedCloudModDate();
        return;
    }
    m_fileAccess->setCloudReady(true);
    setData(std::move(*loaded));
    m_loadResolved = true;
}

void DataStore::handleReadyForFirstUpload()
{
    if (!m_fileAccess || !m_fileAccess->localLedgerExists())
        return;
    // An empty ledger is never uploaded.
    if (!m_data.hasUserData() || m_fileAccess->cloudLedgerExists())
        return;
    if (!m_fileAccess->seedCloudCopyFromLocal())
        return;
    m_fileAccess->setCloudReady(true);
    setLastSyncDate(m_clock.now());
}

void DataStore::handleNetworkChanged(bool available)
{
    setNetworkAvailable(available);
}

} // namespace kestova
