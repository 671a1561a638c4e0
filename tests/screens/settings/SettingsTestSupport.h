#pragma once

#include "common/DataStoreTestAccess.h"
#include "common/FakeScreenContext.h"
#include "common/ReviewScreenshot.h"
#include "common/TestSupport.h"
#include "kestova/ocr/OCRService.h"
#include "kestova/screens/settings/SettingsModel.h"
#include "kestova/services/BiometricAuthenticator.h"
#include "kestova/services/Clock.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"
#include "services_auth/AuthTestSupport.h"

#include <QDir>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace kestova::test {

class NoReading final : public OCRService {
public:
    QCoro::Task<QString> recognizeText(QUrl, QString) override { co_return QString(); }
};

// A biometric check that answers as told, without a reader.
class ToldBiometrics final : public BiometricAuthenticator {
public:
    Availability availability() const override { return available; }
    QString label() const override { return QStringLiteral("Fingerprint"); }
    QCoro::Task<Availability> refreshAvailability() override { co_return available; }
    QCoro::Task<void> authenticate(QString) override { co_return; }
    void cancel() override {}
    Availability available = Availability::Available;
};

// The settings screen's model over the real services: the encrypted ledger
// file in this process's private data folder, the account, recovery key and
// ledger key in an in-memory keyring that a test can lock.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
             QStringLiteral("/Kestova"))
            .removeRecursively();
        secrets = std::make_shared<InMemorySecretStore>();
    }
    void TearDown() override
    {
        model.reset();
        store.reset();
        auth.reset();
        access.reset();
        files.reset();
        QSettings().clear();
    }

    // The store with its services; waits for the start-up load, signed in.
    DataStore &
    startStore(BiometricAuthenticator::Availability reader = BiometricAuthenticator::Availability::Available)
    {
        auto told = std::make_unique<ToldBiometrics>();
        told->available = reader;
        biometrics = told.get();
        return startStoreWith(std::move(told));
    }
    DataStore &startStoreWith(std::unique_ptr<BiometricAuthenticator> reader)
    {
        model.reset();
        store.reset();
        auth.reset();
        files = std::make_shared<EncryptedFilePersistence>(secrets, &clock);
        access = std::make_shared<FileLedgerPersistence>(files);
        auth = std::make_shared<LocalAuthService>(*secrets, std::move(reader));
        store = std::make_unique<DataStore>(access, auth, std::make_shared<NoReading>(), nullptr, &clock);
        EXPECT_TRUE(spinUntil([this] { return store->loadResolved(); }));
        store->setLoggedIn(true);
        return *store;
    }
    // A workspace with an account whose password is "password1".
    void createAccount()
    {
        const AccountCreation made =
            valueOf(auth->createAccount("Ada Lovelace", "Analytical", "ada", "password1"));
        recoveryKey = made.recoveryKey;
        ASSERT_TRUE(store->startNewWorkspace(made.settings));
    }
    SettingsModel &makeModel()
    {
        SettingsModel::Checks checks;
        checks.putOnClipboard = [this](QMimeData *data) { clipboard.reset(data); };
        model = std::make_unique<SettingsModel>(*store, *auth, desktop, std::move(checks));
        finish(model->appear());
        return *model;
    }
    // Everything queued has reached the disk.
    void settleSaves()
    {
        files->waitForQueuedSaves();
        QCoreApplication::processEvents();
    }

    // Runs a coroutine of the screen to its end.
    static void finish(QCoro::Task<void> task) { EXPECT_FALSE(errorOf(std::move(task))); }

    ManualClock clock;
    FakeScreenContext desktop;
    std::shared_ptr<InMemorySecretStore> secrets;
    std::shared_ptr<EncryptedFilePersistence> files;
    std::shared_ptr<FileLedgerPersistence> access;
    std::shared_ptr<LocalAuthService> auth;
    ToldBiometrics *biometrics = nullptr;
    std::unique_ptr<DataStore> store;
    std::unique_ptr<SettingsModel> model;
    std::unique_ptr<QMimeData> clipboard;
    QString recoveryKey;
};

} // namespace kestova::test
