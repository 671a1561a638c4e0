#pragma once

#include "kestova/app/KestovaApp.h"
#include "kestova/app/RootView.h"
#include "kestova/components/SheetFit.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include "common/DataStoreTestAccess.h"
#include "common/TestSupport.h"
#include "store/StoreFakes.h"

#include <QFile>
#include <QTest>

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

// The window as a screen of `size` shows it: the root view at that size,
// exposed, its sheets fitted to that screen (SheetFit::setScreenArea(nullptr)
// undoes it).
inline std::unique_ptr<RootView> showRootAt(DataStore &store, QSize size)
{
    const QRect area(QPoint(0, 0), size);
    SheetFit::setScreenArea([area](const QWidget *) { return area; });
    auto root = std::make_unique<RootView>(store);
    root->resize(size);
    root->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    return root;
}

inline QString merchantOnDisk(std::shared_ptr<SecretStore> secrets, Clock &clock)
{
    const std::optional<AppData> data = EncryptedFilePersistence(std::move(secrets), &clock).load();
    return data && !data->txns.isEmpty() ? data->txns[0].merchant : QString();
}

} // namespace kestova::test
