// The transaction list's filter, search and order over a large ledger. Each
// user action (a pill, a typed letter, a header click) costs one of these;
// the lower-cased texts and collation ranks are made once per ledger change
// (the "keys" benchmarks).
#include "kestova/screens/transactions/TransactionListIndex.h"

#include "../tests/common/LedgerFixtures.h"

#include <benchmark/benchmark.h>

namespace {

using kestova::TransactionListIndex;
using kestova::TxColumn;
using kestova::TxFilter;

constexpr int ledgerSize = 100000;

TransactionListIndex &preparedIndex()
{
    static TransactionListIndex index = [] {
        TransactionListIndex made;
        made.setTransactions(kestova::test::cachedLedger(ledgerSize).txns);
        // Rank every text column once, as the first header clicks would.
        for (TxColumn column : kestova::allTxColumns) {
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
        TransactionListIndex index;
        index.setTransactions(txns);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_KeysOnLedgerChange)->Unit(benchmark::kMillisecond);

void BM_MerchantRanksOnFirstSort(benchmark::State &state)
{
    const auto &txns = kestova::test::cachedLedger(ledgerSize).txns;
    for (auto _ : state) {
        state.PauseTiming();
        TransactionListIndex index;
        index.setTransactions(txns);
        std::vector<int> rows = index.filtered(TxFilter::all, {});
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
    if (state.range(1))
        refining = {index.transactions().at(500).id, index.transactions().at(90000).id};
    for (auto _ : state) {
        std::vector<int> rows = all;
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

BENCHMARK_MAIN();
