// Time of each rule extractor on an ordinary receipt and on hostile input
// (10,000-character lines). Run: build/<dir>/bench/bench_rule_extractors
#include "kestova/reading/CategoryHint.h"
#include "kestova/reading/ExtractedMerchant.h"
#include "kestova/reading/MappedFinancials.h"
#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/ReceiptEvidence.h"

#include <benchmark/benchmark.h>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

// The ordinary receipt every input ends with: thirteen lines covering a header, address, phone,
// date and time, items, subtotal, tax, a TOTAL label whose amount sits on the next line, a card
// payment and a footer.
QStringList receipt()
{
    return {u"Welcome to Blue Heron Market"_s,
            u"123 Main Street"_s,
            u"Springfield, IL 62701"_s,
            u"(555) 123-4567"_s,
            u"03/15/2024 10:22"_s,
            u"12345678 Widget 4.99"_s,
            u"Gadget  2 x 3.50"_s,
            u"Subtotal 11.99"_s,
            u"Tax 8.25% 0.99"_s,
            u"TOTAL"_s,
            u"  $12.98"_s,
            u"VISA ••••1234 12.98"_s,
            u"Thank you! www.blueheron.com"_s};
}

QStringList hostile(int kind)
{
    // Each kind gives one 10,000-character line: kind 0 repeats the 12-character "Total 12.50 "
    // 834 times (10,008 characters) and cuts it to 10,000, kind 2 does the same with "Springfield
    // ", kind 1 is 1,000 copies of ten digits, and any other kind, 3 included, is 2,500 copies of
    // "a,b ".
    const QString line = kind == 0   ? u"Total 12.50 "_s.repeated(834).left(10000)
                         : kind == 1 ? u"1234567890"_s.repeated(1000)
                         : kind == 2 ? u"Springfield "_s.repeated(834).left(10000)
                                     : u"a,b "_s.repeated(2500);
    // Five copies of the long line come first, so each extractor must get past all of them before
    // it reaches the real receipt.
    return QStringList(5, line) + receipt();
}

QStringList input(const benchmark::State &state)
{
    // A negative argument selects the ordinary receipt alone; only -1 and 0 to 3 are registered.
    return state.range(0) < 0 ? receipt() : hostile(static_cast<int>(state.range(0)));
}

void BM_Evidence(benchmark::State &state)
{
    // The lines are built once, outside the loop, so only the extraction is timed.
    const QStringList lines = input(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptEvidence::build(lines));
}

void BM_MoneyCandidates(benchmark::State &state)
{
    const QStringList lines = input(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(moneyCandidates(lines));
}

void BM_Totals(benchmark::State &state)
{
    const QStringList lines = input(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(mapFinancials(lines, u"US"_s));
}

void BM_Merchant(benchmark::State &state)
{
    const QStringList lines = input(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(extractMerchant(lines));
}

void BM_Category(benchmark::State &state)
{
    const QStringList lines = input(state);
    // The merchant stays fixed at the ordinary receipt's shop name while the lines change with the
    // input.
    for (auto _ : state)
        benchmark::DoNotOptimize(categoryHint(u"Blue Heron Market"_s, lines));
}

// -1: an ordinary receipt; 0..3: five hostile 10,000-character lines above it
// (amounts, digits, words, commas).
#define KESTOVA_INPUTS ->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)
// Each extractor runs on all five inputs and reports in microseconds.
BENCHMARK(BM_Evidence) KESTOVA_INPUTS;
BENCHMARK(BM_MoneyCandidates) KESTOVA_INPUTS;
BENCHMARK(BM_Totals) KESTOVA_INPUTS;
BENCHMARK(BM_Merchant) KESTOVA_INPUTS;
BENCHMARK(BM_Category) KESTOVA_INPUTS;

} // namespace

BENCHMARK_MAIN();
