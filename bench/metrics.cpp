// The figures of one month over a large ledger, as every month switch and
// every ledger change on the dashboard computes them. Goal: 20 ms at 200k.
#include "kestova/metrics/Metrics.h"
#include "kestova/model/AppData.h"

#include "../tests/common/LedgerFixtures.h"

#include <benchmark/benchmark.h>

using namespace kestova;

namespace {

void monthMetrics(benchmark::State &state)
{
    const AppData &data = test::cachedLedger(static_cast<int>(state.range(0)));
    // The generated ledger runs to May 2025; April's window also holds the
    // last months of product sales.
    const QString month = QStringLiteral("2025-04");
    const QDateTime now(QDate(2025, 5, 10), QTime(12, 0), QTimeZone::utc());
    for (auto _ : state) {
        const Metrics metrics(data, month, now, QTimeZone::utc());
        benchmark::DoNotOptimize(metrics.totalSpend);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * data.txns.size());
}

} // namespace

BENCHMARK(monthMetrics)->Arg(10000)->Name("monthMetrics/10k")->Unit(benchmark::kMillisecond);
BENCHMARK(monthMetrics)->Arg(100000)->Name("monthMetrics/100k")->Unit(benchmark::kMillisecond);
BENCHMARK(monthMetrics)->Arg(200000)->Name("monthMetrics/200k")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
