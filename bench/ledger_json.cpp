// Encoding and decoding the whole ledger, as every save and load does, and
// the load (decrypt + decode into AppData) against its hardware floor:
// decrypting the same sealed bytes plus a simdjson pass that visits every
// value. The load case times both in the same iterations and reports
// ratio = load / floor, and the decode's peak memory above the sealed bytes.
#include "LedgerFloor.h"
#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <QFile>

using namespace kestova;
using namespace kestova::bench;

namespace {

// Peak resident memory a load adds, in MB: the high-water mark is reset
// first (clear_refs 5), freed heap is handed back before the baseline.
double loadPeakMB(const QByteArray &sealed)
{
    const std::optional<double> before = resetPeakKb();
    if (!before)
        return 0;
    {
        const AppData data = AppData::decode(openLedger(sealed));
        benchmark::DoNotOptimize(data.txns.constData());
    }
    return peakMBSince(*before);
}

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

void loadFloor(benchmark::State &state)
{
    const QByteArray &sealed = sealedLedger(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(floorPass(sealed));
    state.counters["MB"] = static_cast<double>(sealed.size()) / 1e6;
}

// Each iteration runs the floor (untimed) and then the load (timed); the
// ratio compares their medians over the same iterations, in thread CPU
// time, which other work on the machine disturbs least (wall_ratio in wall
// time beside it).
void loadLedger(benchmark::State &state)
{
    const QByteArray &sealed = sealedLedger(static_cast<int>(state.range(0)));
    std::vector<double> floors, loads, floorWalls, loadWalls;
    for (auto _ : state) {
        state.PauseTiming();
        const Took floor = timed([&] { return floorPass(sealed); });
        floors.push_back(floor.cpu);
        floorWalls.push_back(floor.wall);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadCpuSeconds();
        AppData data = loadPass(sealed);
        loads.push_back(threadCpuSeconds() - cpu);
        loadWalls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        benchmark::DoNotOptimize(data.txns.constData());
        data = AppData();
        state.ResumeTiming();
    }
    const double floor = median(floors);
    const double load = median(loads);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["load_ms"] = load * 1e3;
    state.counters["ratio"] = floor > 0 ? load / floor : 0;
    state.counters["wall_ratio"] = median(floorWalls) > 0 ? median(loadWalls) / median(floorWalls) : 0;
    state.counters["MB"] = static_cast<double>(sealed.size()) / 1e6;
    state.counters["peak_MB"] = loadPeakMB(sealed);
}

} // namespace

BENCHMARK(encodeLedger)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeLedger)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadLedger)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
