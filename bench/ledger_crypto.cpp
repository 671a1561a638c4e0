// Sealing and writing, reading and opening the encrypted ledger file for
// generated ledgers of 1k, 10k and 100k transactions, beside plain
// AES-256-GCM on the same bytes. bytes_per_second is plaintext throughput.
#include "kestova/model/AppData.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/LedgerCipher.h"
#include "kestova/services/SecretStore.h"

#include "../tests/common/LedgerFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace kestova;

namespace {

const QByteArray &ledgerText(int transactions)
{
    static std::map<int, QByteArray> cache;
    auto it = cache.find(transactions);
    if (it == cache.end())
        it = cache.emplace(transactions, test::cachedLedger(transactions).encode()).first;
    return it->second;
}

// Keys from memory: the keyring's own cost is not what is measured here.
EncryptedFilePersistence &persistence()
{
    static auto secrets = std::make_shared<InMemorySecretStore>();
    static EncryptedFilePersistence p(secrets);
    return p;
}

void writeOnce(const QByteArray &text)
{
    persistence().savePlaintext([&text]() -> std::optional<QByteArray> { return text; }, true);
    persistence().waitForQueuedSaves();
}

// save(): encode the ledger, seal, write atomically, on the save queue.
void BM_SaveLedger(benchmark::State &state)
{
    const AppData &data = test::cachedLedger(static_cast<int>(state.range(0)));
    const qsizetype bytes = ledgerText(static_cast<int>(state.range(0))).size();
    for (auto _ : state) {
        persistence().save(data);
        persistence().waitForQueuedSaves();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["ledger_MB"] = static_cast<double>(bytes) / 1e6;
}

// Seal and write text already encoded.
void BM_SealWrite(benchmark::State &state)
{
    const QByteArray &text = ledgerText(static_cast<int>(state.range(0)));
    for (auto _ : state)
        writeOnce(text);
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_RawAesGcmSeal(benchmark::State &state)
{
    const QByteArray &text = ledgerText(static_cast<int>(state.range(0)));
    const QByteArray key(32, 'k');
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerCipher::seal(text, key));
    state.SetBytesProcessed(state.iterations() * text.size());
}

// load(): read the file, open it and decode the ledger.
void BM_LoadLedger(benchmark::State &state)
{
    const QByteArray &text = ledgerText(static_cast<int>(state.range(0)));
    writeOnce(text);
    for (auto _ : state) {
        auto loaded = persistence().load();
        if (!loaded)
            state.SkipWithError("ledger did not load");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Read the file and open it, without decoding.
void BM_ReadOpen(benchmark::State &state)
{
    const QByteArray &text = ledgerText(static_cast<int>(state.range(0)));
    writeOnce(text);
    for (auto _ : state) {
        auto opened = persistence().loadPlaintext();
        if (!opened || opened->size() != text.size())
            state.SkipWithError("ledger did not open");
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_RawAesGcmOpen(benchmark::State &state)
{
    const QByteArray &text = ledgerText(static_cast<int>(state.range(0)));
    const QByteArray key(32, 'k');
    const QByteArray sealed = *LedgerCipher::seal(text, key);
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerCipher::open(sealed, key));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SaveLedger)->Apply(sizes);
BENCHMARK(BM_SealWrite)->Apply(sizes);
BENCHMARK(BM_RawAesGcmSeal)->Apply(sizes);
BENCHMARK(BM_LoadLedger)->Apply(sizes);
BENCHMARK(BM_ReadOpen)->Apply(sizes);
BENCHMARK(BM_RawAesGcmOpen)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    // A private data folder: the benchmark never touches the user's ledger.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("KestovaBench"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
