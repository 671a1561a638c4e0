// Encoding and decoding the whole ledger, as every save and load does.
#include "kestova/model/AppData.h"

#include "../tests/common/LedgerFixtures.h"

#include <benchmark/benchmark.h>

using namespace kestova;

namespace {

void encodeLedger(benchmark::State &state)
{
    const AppData &data = test::cachedLedger(static_cast<int>(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray json = data.encode();
        bytes = json.size();
        benchmark::DoNotOptimize(json.constData());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void decodeLedger(benchmark::State &state)
{
    const QByteArray json = test::cachedLedger(static_cast<int>(state.range(0))).encode();
    for (auto _ : state) {
        AppData back = AppData::decode(json);
        benchmark::DoNotOptimize(back.txns.constData());
    }
    state.counters["MB"] = static_cast<double>(json.size()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * json.size());
}

} // namespace

BENCHMARK(encodeLedger)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeLedger)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
