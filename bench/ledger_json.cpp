// Encoding and decoding the whole ledger, as every save and load does, and
// the load (decrypt + decode into AppData) against its hardware floor:
// decrypting the same sealed bytes plus a simdjson pass that visits every
// value. The load case times both in the same iterations and reports
// ratio = load / floor, and the decode's peak memory above the sealed bytes.
#include "kestova/model/AppData.h"
#include "kestova/model/JsonCodec.h"
#include "kestova/services/LedgerCipher.h"

#include "../tests/common/LedgerFixtures.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <stdexcept>
#include <vector>

using namespace kestova;

namespace {

const QByteArray &benchKey()
{
    static const QByteArray key(LedgerCipher::keyLength, '\x5a');
    return key;
}

const QByteArray &sealedLedger(int transactions)
{
    static std::map<int, QByteArray> cache;
    auto it = cache.find(transactions);
    if (it == cache.end())
        it = cache
                 .emplace(transactions,
                          *LedgerCipher::sealWithNonce(test::cachedLedger(transactions).encode(), benchKey(),
                                                       QByteArray(LedgerCipher::nonceLength, '\x01')))
                 .first;
    return it->second;
}

QByteArray openLedger(const QByteArray &sealed)
{
    auto plain = LedgerCipher::open(sealed, benchKey());
    if (!plain)
        throw std::runtime_error("the sealed ledger does not open");
    return *std::move(plain);
}

void check(simdjson::error_code error)
{
    if (error)
        throw std::runtime_error(simdjson::error_message(error));
}

// Visits every value: strings unescaped, numbers parsed, keys read.
std::size_t visit(simdjson::ondemand::value value)
{
    simdjson::ondemand::json_type type{};
    check(value.type().get(type));
    switch (type) {
    case simdjson::ondemand::json_type::object: {
        std::size_t n = 0;
        simdjson::ondemand::object object;
        check(value.get_object().get(object));
        for (auto item : object) {
            simdjson::ondemand::field field;
            check(std::move(item).get(field));
            std::string_view key;
            check(field.unescaped_key().get(key));
            n += key.size() + visit(field.value());
        }
        return n;
    }
    case simdjson::ondemand::json_type::array: {
        std::size_t n = 0;
        simdjson::ondemand::array array;
        check(value.get_array().get(array));
        for (auto item : array) {
            simdjson::ondemand::value element;
            check(std::move(item).get(element));
            n += visit(element);
        }
        return n;
    }
    case simdjson::ondemand::json_type::string: {
        std::string_view s;
        check(value.get_string().get(s));
        return s.size();
    }
    case simdjson::ondemand::json_type::number: {
        double d = 0;
        check(value.get_double().get(d));
        return d > 0 ? 1 : 0;
    }
    case simdjson::ondemand::json_type::boolean: {
        bool b = false;
        check(value.get_bool().get(b));
        return b ? 1 : 0;
    }
    case simdjson::ondemand::json_type::null: {
        bool isNull = false;
        check(value.is_null().get(isNull));
        return 0;
    }
    }
    return 0;
}

std::size_t floorPass(const QByteArray &sealed)
{
    const QByteArray plain = openLedger(sealed);
    simdjson::ondemand::parser parser;
    const simdjson::padded_string_view text(plain.constData(), static_cast<std::size_t>(plain.size()),
                                            static_cast<std::size_t>(plain.size() + jsonTextPadding));
    simdjson::ondemand::document doc;
    check(parser.iterate(text).get(doc));
    simdjson::ondemand::value root;
    check(doc.get_value().get(root));
    return visit(root);
}

AppData loadPass(const QByteArray &sealed)
{
    return AppData::decode(openLedger(sealed));
}

// Wall and thread CPU seconds of f(); what f returns is dropped after the
// clocks stop (freeing a loaded ledger is no part of loading it).
struct Took {
    double wall = 0;
    double cpu = 0;
};

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class F> Took timed(F &&f)
{
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = threadCpuSeconds();
    auto result = f();
    Took took{std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
              threadCpuSeconds() - cpu};
    benchmark::DoNotOptimize(result);
    return took;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
double statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(strlen(field)) + 1)
                .trimmed()
                .split(' ')
                .first()
                .toDouble();
    return 0;
}

// Peak resident memory a load adds, in MB: the high-water mark is reset
// first (clear_refs 5), freed heap is handed back before the baseline.
double loadPeakMB(const QByteArray &sealed)
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return 0;
    clear.close();
    const double before = statusKb("VmRSS:");
    {
        const AppData data = AppData::decode(openLedger(sealed));
        benchmark::DoNotOptimize(data.txns.constData());
    }
    return (statusKb("VmHWM:") - before) / 1024.0;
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
