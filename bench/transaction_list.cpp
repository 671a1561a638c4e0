// The transaction list's filter, search and order over a large ledger. Each
// user action (a pill, a typed letter, a header click) costs one of these;
// the lower-cased texts and collation ranks are made once per ledger change
// (the "keys" benchmarks).
#include "kestova/screens/transactions/TransactionListIndex.h"
#include "kestova/screens/transactions/TransactionsModel.h"
#include "kestova/screens/transactions/TransactionsProxy.h"
#include "kestova/store/CorrectionLearning.h"
#include "kestova/store/DataStore.h"

#include "../tests/common/DataStoreTestAccess.h"
#include "../tests/common/LedgerFixtures.h"
#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

namespace {

using kestova::DataStore;
using kestova::DataStoreTestAccess;
using kestova::ManualClock;
using kestova::Transaction;
using kestova::TransactionListIndex;
using kestova::TransactionsModel;
using kestova::TxColumn;
using kestova::TxFilter;

constexpr int ledgerSize = 100000;

// A function-local static, built on the first call and then shared, so BM_Filter, BM_Search and
// BM_Order pay for its construction once, before their timed loops.
TransactionListIndex &preparedIndex()
{
    static TransactionListIndex index = [] {
        TransactionListIndex made;
        made.setTransactions(kestova::test::cachedLedger(ledgerSize).txns);
        // Rank every text column once, as the first header clicks would.
        for (TxColumn column : kestova::allTxColumns) {
            // Every column starts from the full unfiltered list, and the ordered rows are thrown
            // away.
            std::vector<int> rows = made.filtered(TxFilter::all, {});
            made.order(rows, column, true, {});
        }
        return made;
    }();
    return index;
}

void BM_KeysOnLedgerChange(benchmark::State &state)
{
    const auto &txns = kestova::test::cachedLedger(ledgerSize).txns;
    for (auto _ : state) {
        // A new index each iteration, so nothing from an earlier setTransactions call is reused.
        TransactionListIndex index;
        index.setTransactions(txns);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_KeysOnLedgerChange)->Unit(benchmark::kMillisecond);

// The index following one edit of the list it reads, and listing again in
// the order shown: an edit of a transaction's merchant (a new name among
// the ranked ones), an addition at the top and the removal of it.
void BM_FollowOneEdit(benchmark::State &state)
{
    QList<Transaction> txns = kestova::test::cachedLedger(ledgerSize).txns;
    // The copy shares its data with the cached ledger until written; detaching here pays for the
    // private copy before timing, and the edits below never reach the cached list.
    txns.detach();
    TransactionListIndex index;
    index.setTransactions(txns);
    const auto column = TxColumn(state.range(0));
    std::vector<int> rows = index.filtered(TxFilter::all, {});
    // The first order runs before the loop, so the loop times following edits, not the first sort.
    index.order(rows, column, true, {});
    const qsizetype middle = txns.size() / 2;
    Transaction added = txns.at(middle);
    added.id = QStringLiteral("t-added");
    int turn = 0;
    for (auto _ : state) {
        // The cycle takes three turns: a rename of the middle transaction, a copy of it prepended
        // under a new id, and that copy taken off the front, so the list is back to its starting
        // length every third iteration.
        switch (turn++ % 3) {
        case 0: {
            Transaction before = txns.at(middle);
            // The counter has already been incremented, so renames read "Renamed 1", "Renamed 4",
            // "Renamed 7", and each one is a name the index has not seen.
            txns[middle].merchant = QStringLiteral("Renamed %1").arg(turn);
            // The old state is copied before the write because apply receives both states and the
            // position.
            index.apply(&before, &txns.at(middle), middle);
            break;
        }
        case 1:
            txns.prepend(added);
            index.apply(nullptr, &txns.constFirst(), 0);
            break;
        default: {
            // Taken by value, so the pointer passed to apply stays valid for the call.
            const Transaction taken = txns.takeFirst();
            index.apply(&taken, nullptr, 0);
        }
        }
        rows = index.filtered(TxFilter::all, {});
        index.order(rows, column, true, {});
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_FollowOneEdit)
    ->Arg(int(TxColumn::date))
    ->Arg(int(TxColumn::merchant))
    ->Unit(benchmark::kMillisecond);

// The whole path of one edit with the list on screen: the store's write and
// the list model following it (index, filter, order, page).
void BM_EditWithTheListOpen(benchmark::State &state)
{
    ManualClock clock;
    DataStore store(std::make_shared<kestova::bench::NoPersistence>(),
                    std::make_shared<kestova::bench::NoAuth>(), std::make_shared<kestova::bench::NoOCR>(),
                    nullptr, &clock);
    store.setCorrectionLearning(std::make_shared<kestova::CorrectionLearning>());
    // The store's load is pumped to completion in 10 ms event slices before the generated ledger
    // is put in directly.
    while (!store.loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    DataStoreTestAccess::setData(store, kestova::test::generateLedger(ledgerSize));
    TransactionsModel model(store);
    model.toggleSort(TxColumn(state.range(0)));
    Transaction edited = store.data().txns.at(ledgerSize / 2);
    // An untimed save before the loop keeps the first save's cost out of the measurement.
    store.saveTransaction(edited, false);
    int turn = 0;
    for (auto _ : state) {
        // The name cycles through 50 values: "Edited 1" to "Edited 49", then "Edited 0".
        edited.merchant = QStringLiteral("Edited %1").arg(++turn % 50);
        store.saveTransaction(edited, false);
        benchmark::DoNotOptimize(model.listedCount());
    }
}
BENCHMARK(BM_EditWithTheListOpen)
    ->Arg(int(TxColumn::date))
    ->Arg(int(TxColumn::merchant))
    ->Unit(benchmark::kMillisecond);

void BM_MerchantRanksOnFirstSort(benchmark::State &state)
{
    const auto &txns = kestova::test::cachedLedger(ledgerSize).txns;
    for (auto _ : state) {
        state.PauseTiming();
        TransactionListIndex index;
        index.setTransactions(txns);
        std::vector<int> rows = index.filtered(TxFilter::all, {});
        // Building and filtering are untimed; only the first merchant order on a fresh index is
        // measured.
        state.ResumeTiming();
        index.order(rows, TxColumn::merchant, true, {});
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_MerchantRanksOnFirstSort)->Unit(benchmark::kMillisecond);

void BM_Filter(benchmark::State &state)
{
    const TransactionListIndex &index = preparedIndex();
    const auto filter = TxFilter(state.range(0));
    for (auto _ : state) {
        std::vector<int> rows = index.filtered(filter, {});
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_Filter)
    ->Arg(int(TxFilter::all))
    ->Arg(int(TxFilter::expense))
    ->Arg(int(TxFilter::review))
    ->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State &state)
{
    const TransactionListIndex &index = preparedIndex();
    // The padded query is normalized once, outside the loop, so only filtering is timed.
    const QString query = TransactionListIndex::normalizedQuery(QStringLiteral(" Soft "));
    for (auto _ : state) {
        std::vector<int> rows = index.filtered(TxFilter::all, query);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);

void BM_Order(benchmark::State &state)
{
    const TransactionListIndex &index = preparedIndex();
    const auto column = TxColumn(state.range(0));
    const std::vector<int> all = index.filtered(TxFilter::all, {});
    QSet<QString> refining;
    // A nonzero second argument fills refining with the ids at positions 500 and 90,000; only the
    // merchant column runs both ways.
    if (state.range(1))
        refining = {index.transactions().at(500).id, index.transactions().at(90000).id};
    for (auto _ : state) {
        // Each iteration orders a fresh copy of the same full list, not the previous result.
        std::vector<int> rows = all;
        // The third argument is false here, while the other benchmarks pass true.
        index.order(rows, column, false, refining);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_Order)
    ->Args({int(TxColumn::date), 0})
    ->Args({int(TxColumn::merchant), 0})
    ->Args({int(TxColumn::status), 0})
    ->Args({int(TxColumn::amount), 0})
    ->Args({int(TxColumn::merchant), 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kestova::bench::runStoreBenchmarks(argc, argv);
}
