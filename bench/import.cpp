// One parsed receipt applied to a large ledger: the rule stage's records,
// finalising, the duplicate search over every transaction and the parking of
// the duplicate it finds (the twin sits last, so the search walks the whole
// ledger).
#include "kestova/recognition/OCRService.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/DataStore.h"

#include "../tests/common/DataStoreTestAccess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace kestova;

namespace {

class NoPersistence final : public PersistenceService {
public:
    std::optional<AppData> load() override { return std::nullopt; }
    void save(const AppData &) override {}
};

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

AppData ledgerOf(int transactions)
{
    AppData data = AppData::empty();
    data.txns.reserve(transactions + 1);
    for (int i = 0; i < transactions; ++i) {
        Transaction t;
        t.id = QStringLiteral("t-%1").arg(i, 8, 16, QLatin1Char('0'));
        t.merchant = QStringLiteral("Vendor %1 Store").arg(i % 5000);
        t.amount = -double(i % 977) - 0.25;
        t.date = QStringLiteral("2025-%1-%2")
                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        data.txns.append(t);
    }
    Transaction twin;
    twin.id = QStringLiteral("t-twin");
    twin.merchant = QStringLiteral("Corner Cafe");
    twin.amount = -13.0;
    twin.date = QStringLiteral("2026-01-10");
    data.txns.append(twin);
    return data;
}

void applyOneReceipt(benchmark::State &state)
{
    DataStore store(std::make_shared<NoPersistence>(), std::make_shared<NoAuth>(), std::make_shared<NoOCR>());
    DataStoreTestAccess::setData(store, ledgerOf(int(state.range(0))));
    AppData data = store.data();
    ImportRecord row;
    row.id = QStringLiteral("r-bench");
    data.imports.prepend(row);
    DataStoreTestAccess::setData(store, std::move(data));

    ParsedReceipt parse;
    parse.merchant = QStringLiteral("Corner Cafe");
    parse.amount = 13.0;
    parse.date = QStringLiteral("2026-01-10");
    parse.lineItems = {ParsedLineItem{std::nullopt, QStringLiteral("Latte"), 2, 4.5, 9, false},
                       ParsedLineItem{std::nullopt, QStringLiteral("Muffin"), 1, 4, 4, false}};
    const QString text = QStringLiteral("CORNER CAFE\nLatte 9.00\nMuffin 4.00\nTOTAL 13.00");
    int n = 0;
    for (auto _ : state) {
        const QString txId = QStringLiteral("t-new%1").arg(n++);
        store.applyParsedReceipt(parse, row.id, txId, text, std::nullopt);
        store.finalizeImport(txId, row.id);
        store.parkPossibleDuplicate(txId, row.id);
    }
    if (store.data().txns.size() != state.range(0) + 1)
        state.SkipWithError("the receipt was not parked");
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(applyOneReceipt)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("KestovaBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
