// One parsed receipt applied to a large ledger: the rule stage's records,
// finalising, the duplicate search and the parking of the duplicate it finds
// (the twin sits last in the ledger, among 5000 merchants' transactions); and
// the GUI thread's share of one language-model job.
#include "kestova/language_model/FMFamily.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/DataStore.h"

#include "../tests/common/DataStoreTestAccess.h"
#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace kestova;
using bench::NoAuth;
using bench::NoOCR;
using bench::NoPersistence;

namespace {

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
    // Edits wait for the ledger's load to resolve.
    while (!store.loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    DataStoreTestAccess::setData(store, ledgerOf(int(state.range(0))));

    ParsedReceipt parse;
    parse.merchant = QStringLiteral("Corner Cafe");
    parse.amount = 13.0;
    parse.date = QStringLiteral("2026-01-10");
    parse.lineItems = {ParsedLineItem{std::nullopt, QStringLiteral("Latte"), 2, 4.5, 9, false},
                       ParsedLineItem{std::nullopt, QStringLiteral("Muffin"), 1, 4, 4, false}};
    const QString text = QStringLiteral("CORNER CAFE\nLatte 9.00\nMuffin 4.00\nTOTAL 13.00");
    int n = 0;
    int parked = 0;
    // One receipt: its row queued, its reading applied, finalised and parked
    // as a duplicate; the queue work around it is not measured.
    auto importOne = [&](bool timed) {
        if (timed)
            state.PauseTiming();
        ImportRecord row;
        row.id = QStringLiteral("r-bench%1").arg(n);
        DataStoreTestAccess::mutate(store, [&](AppData &data) { data.imports.prepend(row); });
        const QString txId = QStringLiteral("t-new%1").arg(n++);
        if (timed)
            state.ResumeTiming();

        store.applyParsedReceipt(parse, row.id, txId, text, std::nullopt);
        store.finalizeImport(txId, row.id);
        store.parkPossibleDuplicate(txId, row.id);

        if (timed)
            state.PauseTiming();
        const AppData &data = store.data();
        if (!data.pendingDuplicates.isEmpty() && data.pendingDuplicates.constFirst().txn.id == txId)
            ++parked;
        DataStoreTestAccess::mutate(store, [](AppData &data) {
            data.pendingDuplicates.clear();
            data.imports.clear();
        });
        if (timed)
            state.ResumeTiming();
    };
    // The first import after a load builds the store's lookups and makes room
    // at the front of the list (one move of every transaction); measured are
    // the ones after it.
    importOne(false);
    for (auto _ : state)
        importOne(true);
    if (parked != n || store.data().txns.size() != state.range(0) + 1)
        state.SkipWithError("the receipt was not parked");
    state.SetComplexityN(state.range(0));
}

// One receipt's language-model job as the GUI thread runs it once the model
// answered: applying the answer (with the learned parser's pass and its
// duplicate search), the learned parser's fill and the parking check, on a
// large ledger. The receipt is not a duplicate, so the ledger keeps its size.
void languageModelJob(benchmark::State &state)
{
    DataStore store(std::make_shared<NoPersistence>(), std::make_shared<NoAuth>(), std::make_shared<NoOCR>());
    while (!store.loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    AppData data = ledgerOf(int(state.range(0)));
    Transaction read;
    read.id = QStringLiteral("t-read");
    read.merchant = QStringLiteral("Harbor Deli");
    read.amount = -21.6;
    read.date = QStringLiteral("2026-02-03");
    read.status = Transaction::Status::Review;
    read.rawOCRText = QStringLiteral("HARBOR DELI\n4 Pier Road\nDate: 2026-02-03\nReceipt No: 5512\n"
                                     "SUBTOTAL 20.00\nTAX 1.60\nTOTAL 21.60\nVISA\n");
    read.originalParsedFields = ParsedFieldSnapshot{};
    data.txns.prepend(read);
    ImportRecord row;
    row.id = QStringLiteral("r-read");
    row.linkedTxnId = read.id;
    data.imports.prepend(row);
    DataStoreTestAccess::setData(store, data);

    ParsedReceipt answer;
    answer.merchant = QStringLiteral("Harbor Deli");
    answer.amount = 21.6;
    answer.subtotal = 20.0;
    answer.taxAmount = 1.6;
    answer.date = QStringLiteral("2026-02-03");
    answer.receiptNumber = QStringLiteral("5512");
    const QList<FMFamily> &all = allFMFamilies();
    const FMFamilies families(all.cbegin(), all.cend());
    // The teaching that follows (file writes, left to the learned parser's
    // own lock) is not counted.
    auto job = [&] {
        store.applyLanguageModelAnswer(read.id, row.id, answer, families, families);
        store.applyNelkaValues(read.id, row.id);
        store.parkPossibleDuplicate(read.id, row.id);
    };
    job(); // builds the lookups and loads the learned parser
    for (auto _ : state)
        job();
    if (store.data().txns.size() != state.range(0) + 2)
        state.SkipWithError("the receipt left the ledger");
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(applyOneReceipt)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(languageModelJob)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

int main(int argc, char **argv)
{
    return bench::runStoreBenchmarks(argc, argv);
}
