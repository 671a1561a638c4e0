// What the store's one mutation path adds to every change: telling the parts
// that changed and checking the records a change wrote, on a large ledger.
#include "kestova/store/LedgerValidation.h"

#include "../tests/common/LedgerFixtures.h"

#include <benchmark/benchmark.h>

using namespace kestova;

namespace {

// One new transaction in front, as the editor and the import pipeline add it.
void prependTransaction(benchmark::State &state)
{
    const AppData &before = test::cachedLedger(static_cast<int>(state.range(0)));
    Transaction added = before.txns.first();
    added.id = QStringLiteral("t-new");
    for (auto _ : state) {
        AppData after = before;
        after.txns.prepend(added);
        const LedgerParts parts = changedLedgerParts(before, after);
        benchmark::DoNotOptimize(validateLedgerChange(before, after, parts));
    }
}

// One transaction edited in the middle of the list.
void editTransaction(benchmark::State &state)
{
    const AppData &before = test::cachedLedger(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AppData after = before;
        after.txns[after.txns.size() / 2].note = QStringLiteral("edited");
        const LedgerParts parts = changedLedgerParts(before, after);
        benchmark::DoNotOptimize(validateLedgerChange(before, after, parts));
    }
}

} // namespace

BENCHMARK(prependTransaction)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(editTransaction)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
