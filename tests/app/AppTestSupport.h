#pragma once

#include "kestova/app/KestovaApp.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include "common/DataStoreTestAccess.h"
#include "common/TestSupport.h"
#include "store/StoreFakes.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kestova::test {

// A store over the real encrypted ledger file, its key kept by `secrets`,
// with no ledger on disk yet and the launch load resolved.
inline std::unique_ptr<DataStore>
ledgerStore(std::shared_ptr<SecretStore> secrets, Clock &clock,
            std::shared_ptr<AuthService> auth = std::make_shared<FakeAuth>())
{
    auto files = std::make_shared<EncryptedFilePersistence>(std::move(secrets), &clock);
    QFile::remove(files->localLedgerURL());
    auto store = std::make_unique<DataStore>(std::make_shared<FileLedgerPersistence>(files), std::move(auth),
                                             std::make_shared<FakeOCR>(), nullptr, &clock);
    EXPECT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
    return store;
}

// An edit still waiting for its debounced save (the manual clock never
// fires it by itself).
inline void editWithoutSaving(DataStore &store, const QString &merchant)
{
    DataStoreTestAccess::mutate(store, [&](AppData &data) {
        Transaction t;
        t.id = QStringLiteral("t-1");
        t.merchant = merchant;
        data.txns = {t};
    });
    store.scheduleCommit();
    ASSERT_TRUE(store.hasPendingCommit());
}

inline QString merchantOnDisk(std::shared_ptr<SecretStore> secrets, Clock &clock)
{
    const std::optional<AppData> data = EncryptedFilePersistence(std::move(secrets), &clock).load();
    return data && !data->txns.isEmpty() ? data->txns[0].merchant : QString();
}

} // namespace kestova::test
