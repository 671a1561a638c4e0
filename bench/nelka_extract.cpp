// Google Benchmark of the learned parser's extraction on plain text of
// growing size, made of invented receipts one after the other: the time must
// grow about linearly up to the extraction's token cap (8,000 tokens, about
// 40 KB of receipt text) and stay flat past it, and 104 KB (far past any real
// receipt) must take well under a second.
#include "nelka/Nelka.h"
#include "nelka/NelkaSyntheticReceipts.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString textOfSize(qsizetype bytes)
{
    QString text;
    for (int i = 0; text.toUtf8().size() < bytes; ++i)
        text += nelka::NelkaSyntheticReceipts::document(i).text + u'\n';
    while (text.toUtf8().size() > bytes)
        text.chop(1);
    return text;
}

nelka::Nelka &engine()
{
    static const std::unique_ptr<nelka::Nelka> shared = nelka::Nelka::receiptsWithSeed();
    return *shared;
}

void extractText(benchmark::State &state)
{
    const QString text = textOfSize(state.range(0));
    nelka::Nelka &nelka = engine();
    for (auto _ : state)
        benchmark::DoNotOptimize(nelka.extract(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(extractText)
    ->Arg(2 * 1024)
    ->Arg(13 * 1024)
    ->Arg(26 * 1024)
    ->Arg(52 * 1024)
    ->Arg(104 * 1024)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
