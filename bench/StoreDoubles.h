#pragma once

// The services a benchmark's DataStore is built with: no account, no text
// recognition, no saving (or a persistence that only hands over a ledger);
// and the main of a store benchmark.
#include "kestova/model/AppData.h"
#include "kestova/ocr/OCRService.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/PersistenceService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <utility>

namespace kestova::bench {

class NoAuth final : public AuthService {
public:
    bool hasAccount() override { return false; }
    QCoro::Task<void> signIn(QString, QString) override { co_return; }
    QCoro::Task<AccountCreation> createAccount(QString, QString, QString, QString) override
    {
        co_return AccountCreation{};
    }
    QCoro::Task<void> unlockWithBiometrics() override { co_return; }
    bool biometricAvailable() override { return false; }
    QString biometricLabel() override { return {}; }
    std::optional<QByteArray> storedRecoveryKey() override { return std::nullopt; }
    bool verifyRecoveryKey(const QString &) override { return false; }
    QString storedUsername() override { return {}; }
    void resetPassword(const QString &, const QString &) override {}
    void changePassword(const QString &, const QString &) override {}
    std::optional<QByteArray> exportCredentialsData() override { return std::nullopt; }
    void saveCredentialsData(const QByteArray &) override {}
    void deleteAllKeychainItems() override {}
};

class NoOCR final : public OCRService {
public:
    QCoro::Task<QString> recognizeText(QUrl, QString) override { co_return QString(); }
};

class NoPersistence final : public PersistenceService {
public:
    std::optional<AppData> load() override { return std::nullopt; }
    void save(const LedgerSnapshot &) override {}
};

// Runs the registered benchmarks with the application's folders in a
// temporary home (the programs are linked with the application's heap).
// `atEnd` runs once the benchmarks are done, while the application and its
// folders still exist: fixtures with saves of their own finish them there.
// Benchmarks that show windows pass QApplication as `App`.
template <class App = QCoreApplication>
int runStoreBenchmarks(int argc, char **argv, const std::function<void()> &atEnd = {})
{
    App app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("KestovaBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd)
        atEnd();
    return 0;
}

// Hands the ledger to the start-up load; saves go nowhere.
class LedgerOnly final : public PersistenceService {
public:
    explicit LedgerOnly(AppData data) : m_data(std::move(data)) {}
    std::optional<AppData> load() override { return m_data; }
    void save(const LedgerSnapshot &) override {}

private:
    AppData m_data;
};

// Hands its ledger to the first load and keeps no share of it, as a ledger
// decoded from the file is the store's alone; saves go nowhere.
class LedgerOnce final : public PersistenceService {
public:
    explicit LedgerOnce(AppData data) : m_data(std::move(data)) {}
    std::optional<AppData> load() override { return std::exchange(m_data, AppData()); }
    void save(const LedgerSnapshot &) override {}

private:
    AppData m_data;
};

// Spins the event loop until the store's start-up load has brought in all
// `transactions` transactions, for at most two minutes; false if it did not.
template <class Store> bool waitForLedger(const Store &store, qsizetype transactions)
{
    QElapsedTimer waited;
    waited.start();
    // Waits in the event loop as the application does, rather than spinning
    // on a core the load's worker may need; the timer wakes the check.
    QTimer wake;
    wake.start(50);
    while (store.data().txns.size() != transactions && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return store.data().txns.size() == transactions;
}

} // namespace kestova::bench
