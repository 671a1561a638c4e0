// Sealing and writing, reading and opening the encrypted ledger file for
// generated ledgers of 1k, 10k and 100k transactions, beside plain
// AES-256-GCM on the same bytes. bytes_per_second is plaintext throughput.
#include "kestova/model/Transaction.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/LedgerCipher.h"
#include "kestova/services/SecretStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace kestova;

namespace {

const char *const merchants[] = {
    "Blue Bottle Coffee", "AWS",    "Staples", "Delta Air Lines",   "Figma", "Uber",
    "Home Depot",         "GitHub", "Shell",   "Whole Foods Market"};
const char *const categories[] = {"SaaS & Software", "Cloud & Infra", "Office", "Travel", "Other"};

Transaction makeTransaction(int i)
{
    Transaction t;
    t.id = QStringLiteral("t-%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
    t.date = QDate(2020, 1, 1).addDays(i % 2000).toString(Qt::ISODate);
    t.merchant = QString::fromLatin1(merchants[i % 10]);
    t.category = QString::fromLatin1(categories[i % 5]);
    t.method = QStringLiteral("Visa •••• 4242");
    t.amount = -((i % 9973) / 100.0 + 1.25);
    t.status = i % 7 == 0 ? Transaction::Status::Review : Transaction::Status::Posted;
    t.deductible = i % 3 == 0;
    t.note = i % 4 == 0 ? QStringLiteral("Client dinner, project kickoff") : QString();
    if (i % 2 == 0) {
        t.receiptNumber = QStringLiteral("R-%1").arg(100000 + i);
        t.subtotal = -t.amount * 0.92;
        t.taxAmount = -t.amount * 0.08;
        TaxLine tax;
        tax.label = QStringLiteral("Sales tax");
        tax.ratePercent = 8.25;
        tax.amount = *t.taxAmount;
        t.taxBreakdown.append(tax);
        t.rawOCRText = QStringLiteral("%1\n123 Market Street\nSan Francisco CA\nLatte 4.50\nCroissant 3.75\n"
                                      "Subtotal %2\nTax %3\nTotal %4\nVISA **** 4242\nThank you!")
                           .arg(t.merchant)
                           .arg(*t.subtotal, 0, 'f', 2)
                           .arg(*t.taxAmount, 0, 'f', 2)
                           .arg(-t.amount, 0, 'f', 2);
    }
    return t;
}

// The ledger document's text: the transactions plus the other required keys.
QByteArray ledgerJson(int count)
{
    QJsonArray txns;
    for (int i = 0; i < count; ++i)
        txns.append(makeTransaction(i).toJson());
    QJsonObject root{
        {QStringLiteral("txns"), txns},
        {QStringLiteral("subs"), QJsonArray()},
        {QStringLiteral("budgets"), QJsonArray()},
        {QStringLiteral("settings"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Ana")}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

const QByteArray &ledgerFor(int count)
{
    static std::map<int, QByteArray> cache;
    auto it = cache.find(count);
    if (it == cache.end())
        it = cache.emplace(count, ledgerJson(count)).first;
    return it->second;
}

EncryptedFilePersistence &persistence()
{
    static auto secrets = std::make_shared<InMemorySecretStore>();
    static EncryptedFilePersistence p(secrets);
    return p;
}

// Encode from records, seal, write atomically (on the save queue).
void BM_EncodeSealWrite(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    QList<Transaction> txns;
    for (int i = 0; i < count; ++i)
        txns.append(makeTransaction(i));
    const qsizetype bytes = ledgerFor(count).size();
    for (auto _ : state) {
        persistence().savePlaintext(
            [txns]() -> std::optional<QByteArray> {
                QJsonArray a;
                for (const Transaction &t : txns)
                    a.append(t.toJson());
                return QJsonDocument(QJsonObject{{QStringLiteral("txns"), a}}).toJson(QJsonDocument::Compact);
            },
            true);
        persistence().waitForQueuedSaves();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["ledger_MB"] = bytes / 1e6;
}

// Seal and write text already encoded.
void BM_SealWrite(benchmark::State &state)
{
    const QByteArray &plain = ledgerFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        persistence().savePlaintext([&plain]() -> std::optional<QByteArray> { return plain; }, true);
        persistence().waitForQueuedSaves();
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
}

// Read the file and open it.
void BM_ReadOpen(benchmark::State &state)
{
    const QByteArray &plain = ledgerFor(static_cast<int>(state.range(0)));
    persistence().savePlaintext([&plain]() -> std::optional<QByteArray> { return plain; }, true);
    persistence().waitForQueuedSaves();
    for (auto _ : state) {
        auto opened = persistence().loadPlaintext();
        if (!opened || opened->size() != plain.size())
            state.SkipWithError("ledger did not open");
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
}

// Read, open and decode every transaction record.
void BM_ReadOpenDecode(benchmark::State &state)
{
    const QByteArray &plain = ledgerFor(static_cast<int>(state.range(0)));
    persistence().savePlaintext([&plain]() -> std::optional<QByteArray> { return plain; }, true);
    persistence().waitForQueuedSaves();
    for (auto _ : state) {
        const auto opened = persistence().loadPlaintext();
        const QJsonArray txns =
            QJsonDocument::fromJson(*opened).object().value(QStringLiteral("txns")).toArray();
        QList<Transaction> out;
        out.reserve(txns.size());
        for (const QJsonValue &v : txns)
            out.append(Transaction::fromJson(v.toObject()));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
}

void BM_RawAesGcmSeal(benchmark::State &state)
{
    const QByteArray &plain = ledgerFor(static_cast<int>(state.range(0)));
    const QByteArray key(32, 'k');
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerCipher::seal(plain, key));
    state.SetBytesProcessed(state.iterations() * plain.size());
}

void BM_RawAesGcmOpen(benchmark::State &state)
{
    const QByteArray &plain = ledgerFor(static_cast<int>(state.range(0)));
    const QByteArray key(32, 'k');
    const QByteArray sealed = *LedgerCipher::seal(plain, key);
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerCipher::open(sealed, key));
    state.SetBytesProcessed(state.iterations() * plain.size());
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_EncodeSealWrite)->Apply(sizes);
BENCHMARK(BM_SealWrite)->Apply(sizes);
BENCHMARK(BM_RawAesGcmSeal)->Apply(sizes);
BENCHMARK(BM_ReadOpen)->Apply(sizes);
BENCHMARK(BM_ReadOpenDecode)->Apply(sizes);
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
