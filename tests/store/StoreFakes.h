#pragma once

#include "kestova/model/AppData.h"
#include "kestova/ocr/OCRService.h"
#include "kestova/services/AuthError.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/Clock.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/LedgerFileAccess.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QSettings>

#include <functional>
#include <memory>
#include <optional>

namespace kestova::test {

// A persistence with a ledger file: load() answers from `next` (on whatever
// thread asks), save() records each ledger handed to it.
class FakePersistence final : public PersistenceService, public LedgerFileAccess {
public:
    std::optional<AppData> load() override
    {
        std::function<std::optional<AppData>()> answer;
        {
            QMutexLocker lock(&m_mutex);
            ++m_loads;
            answer = m_answer;
        }
        return answer ? answer() : std::nullopt;
    }
    void save(const LedgerSnapshot &ledger) override { saved.append(ledger.ledger()); }
    // A save that is waited for ends as `waitedWriteFailure` says (none:
    // on disk), reported like any write when `reportWaitedWrites` is set.
    QCoro::Task<std::optional<QString>> saveAndWait(LedgerSnapshot ledger) override
    {
        save(ledger);
        if (reportWaitedWrites && saveReport)
            saveReport(waitedWriteFailure);
        co_return waitedWriteFailure;
    }
    void setSaveReport(SaveReport report) override { saveReport = std::move(report); }

    // What the next reads give back.
    void answer(std::function<std::optional<AppData>()> fn)
    {
        QMutexLocker lock(&m_mutex);
        m_answer = std::move(fn);
    }
    void answerLedger(const AppData &data)
    {
        answer([data] { return std::optional<AppData>(data); });
    }
    void answerNothing() { answer(nullptr); }
    int loads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_loads;
    }

    bool ledgerFileExists() override { return fileExists; }
    QString activeLedgerPath() override { return ledgerPath; }
    bool cloudAccountPresent() override { return accountPresent; }
    bool cloudCopyExists() override { return copyExists; }
    void startCloudMonitoring(CloudCallbacks cb) override
    {
        callbacks = std::move(cb);
        ++monitoringStarts;
    }
    void setCloudReady(bool ready) override { cloudReady = ready; }
    void forgetLoadedCloudModDate() override { ++forgottenModDates; }
    bool localLedgerExists() override { return fileExists; }
    bool cloudLedgerExists() override { return copyExists; }
    bool seedCloudCopyFromLocal() override
    {
        ++seeds;
        return seedSucceeds;
    }

    bool copyCloudLedgerToLocal() override
    {
        ++copiesToLocal;
        return copyOpens;
    }
    void startCloudDownloadIfNeeded() override { ++downloadRequests; }
    void stopCloudMonitoring() override { ++monitoringStops; }
    void saveToAllLocations(const AppData &data) override { savedEverywhere.append(data); }
    QCoro::Task<std::optional<QString>> writeToActiveLedger(AppData data) override
    {
        if (!activeWriteFailure)
            savedToActive.append(std::move(data));
        co_return activeWriteFailure;
    }
    void deleteAllData() override
    {
        ++wipes;
        QSettings().setValue(DataStore::syncEnabledKey, false);
    }
    // Backups: the bytes are the password followed by the ledger's marker.
    std::optional<QByteArray> exportBackup(const QString &password,
                                           const std::optional<QByteArray> &credentials) override
    {
        exportedCredentials = credentials;
        return password.toUtf8() + QByteArrayLiteral("|backup");
    }
    std::optional<BackupBundle> importBackup(const QByteArray &bytes, const QString &password) override
    {
        if (bytes != password.toUtf8() + QByteArrayLiteral("|backup") || !backupContent)
            return std::nullopt;
        return BackupBundle{*backupContent, backupCredentials};
    }

    bool keepLedgerCopy() override
    {
        ++ledgerCopies;
        return ledgerCopyKept;
    }

    bool syncFolderAway() override { return folderAway; }
    bool localCopyInUse() override { return copyInUse; }
    void beginLocalCopyInUse() override { copyInUse = true; }
    void endLocalCopyInUse() override { copyInUse = false; }
    QString localLedgerPath() override { return ledgerPath; }

    QList<AppData> saved;
    // Whether the ledger file could be kept as ".bak" before a restore.
    bool ledgerCopyKept = true;
    int ledgerCopies = 0;
    // Installed by the store: tells it what became of a save.
    SaveReport saveReport;
    bool reportWaitedWrites = false;
    std::optional<QString> waitedWriteFailure;
    // Whether the synced copy opens and may replace the local ledger.
    bool copyOpens = true;
    QList<AppData> savedEverywhere;
    // Ledgers written to the file the ledger is read from, and why such a
    // write fails (none: it succeeds).
    QList<AppData> savedToActive;
    std::optional<QString> activeWriteFailure;
    QString ledgerPath = QStringLiteral("/data/Kestova/ledger.enc");
    // The sync folder is not there; this computer's copy is in use.
    bool folderAway = false;
    bool copyInUse = false;
    int copiesToLocal = 0;
    int downloadRequests = 0;
    int monitoringStops = 0;
    int wipes = 0;
    std::optional<QByteArray> exportedCredentials;
    std::optional<AppData> backupContent;
    std::optional<QByteArray> backupCredentials;
    bool fileExists = false;
    bool accountPresent = false;
    bool copyExists = false;
    bool cloudReady = false;
    bool seedSucceeds = true;
    int monitoringStarts = 0;
    int forgottenModDates = 0;
    int seeds = 0;
    CloudCallbacks callbacks;

private:
    mutable QMutex m_mutex;
    int m_loads = 0;
    std::function<std::optional<AppData>()> m_answer;
};

class FakeAuth final : public AuthService {
public:
    bool hasAccount() override { return account; }
    QCoro::Task<void> signIn(QString, QString) override { co_return; }
    QCoro::Task<AccountCreation> createAccount(QString, QString, QString, QString) override
    {
        co_return AccountCreation{};
    }
    QCoro::Task<void> unlockWithBiometrics() override { co_return; }
    bool biometricAvailable() override { return false; }
    QString biometricLabel() override { return QStringLiteral("Biometrics"); }
    std::optional<QByteArray> storedRecoveryKey() override { return std::nullopt; }
    bool verifyRecoveryKey(const QString &) override { return false; }
    QString storedUsername() override { return {}; }
    void resetPassword(const QString &, const QString &) override {}
    void changePassword(const QString &, const QString &) override {}
    std::optional<QByteArray> exportCredentialsData() override { return credentials; }
    void saveCredentialsData(const QByteArray &data) override
    {
        if (failSavingCredentials)
            throw AuthError::keychainFailed(AuthError::Keyring::refused);
        credentials = data;
    }
    void deleteAllKeychainItems() override
    {
        credentials.reset();
        account = false;
        ++keychainWipes;
    }
    void cancelBiometricUnlock() override { ++biometricCancels; }

    bool account = false;
    int biometricCancels = 0;
    std::optional<QByteArray> credentials;
    bool failSavingCredentials = false;
    int keychainWipes = 0;
};

class FakeOCR final : public OCRService {
public:
    QCoro::Task<QString> recognizeText(QUrl, QString) override { co_return QString(); }
};

// A store on a manual clock with fakes for its three services; preferences
// start empty for every test.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        persistence = std::make_shared<FakePersistence>();
        auth = std::make_shared<FakeAuth>();
    }
    void TearDown() override
    {
        store.reset();
        QSettings().clear();
    }

    DataStore &makeStore()
    {
        store = std::make_unique<DataStore>(persistence, auth, std::make_shared<FakeOCR>(), nullptr,
                                            &manualClock);
        return *store;
    }
    // Builds the store and waits until the start-up load has run its course
    // (the closing insight refresh is scheduled then).
    DataStore &startStore()
    {
        makeStore();
        EXPECT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
        return *store;
    }

    // Runs the insight refresh the start-up load scheduled (its analysis run
    // saves) and forgets the saves so far.
    void settle()
    {
        manualClock.advance(DataStore::insightRefreshDelay);
        persistence->saved.clear();
    }

    // The two background loops always wait on the clock.
    static constexpr int loopSleeps = 2;

    ManualClock manualClock;
    std::shared_ptr<FakePersistence> persistence;
    std::shared_ptr<FakeAuth> auth;
    std::unique_ptr<DataStore> store;
};

} // namespace kestova::test
