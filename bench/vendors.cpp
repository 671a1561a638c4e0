// The vendor operations on large ledgers: filing one receipt's merchant among
// thousands of cards, and the two folds over all cards (near-duplicates that
// share a contact, cards at one address). Cards have distinct names; some
// share an address or a phone. Building the store's lookups after a load is
// part of the folds' measured time.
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

// A pronounceable word for a number, distinct per number.
QString word(int n)
{
    static const char *syllables[] = {"ka",  "lo",  "mi",  "ren", "to",  "vas", "qui", "bel", "dor", "fen",
                                      "gar", "hul", "jos", "nix", "pra", "sul", "tev", "wim", "yor", "zan"};
    QString out;
    do {
        out += QLatin1StringView(syllables[n % 20]);
        n /= 20;
    } while (n > 0);
    return out;
}

QString cardName(int i)
{
    return word(i) + QLatin1Char(' ') + word(i * 7 + 3) + QStringLiteral(" Supply");
}

// `cards` vendors, ten transactions per card. Every 100th card has a near
// twin ("Supplies") sharing its phone; every 50th shares its address and
// phone with the card before it.
AppData ledgerOf(int cards)
{
    AppData data = AppData::empty();
    data.vendors.reserve(cards);
    data.txns.reserve(cards * 10);
    for (int i = 0; i < cards; ++i) {
        Vendor v;
        v.id = QStringLiteral("v-%1").arg(i, 8, 16, QLatin1Char('0'));
        v.name = cardName(i);
        v.details->phone = QStringLiteral("555-%1").arg(i, 6, 10, QLatin1Char('0'));
        v.details->address = QStringLiteral("%1 Main St").arg(i);
        if (i % 100 == 1) {
            v.name = cardName(i - 1).replace(QStringLiteral("Supply"), QStringLiteral("Supplies"));
            v.details->phone = data.vendors.constLast().details->phone;
        } else if (i % 50 == 2) {
            v.details->address = data.vendors.constLast().details->address;
            v.details->phone = data.vendors.constLast().details->phone;
        }
        data.vendors.append(v);
    }
    for (int i = 0; i < cards * 10; ++i) {
        Transaction t;
        t.id = QStringLiteral("t-%1").arg(i, 8, 16, QLatin1Char('0'));
        t.merchant = data.vendors.at((i * 7919) % cards).name;
        t.amount = -double(i % 977) - 0.25;
        t.date = QStringLiteral("2025-01-01");
        data.txns.append(t);
    }
    return data;
}

std::unique_ptr<DataStore> openStore()
{
    auto store = std::make_unique<DataStore>(std::make_shared<NoPersistence>(), std::make_shared<NoAuth>(),
                                             std::make_shared<NoOCR>());
    while (!store->loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return store;
}

void findOrCreateVendor(benchmark::State &state)
{
    std::unique_ptr<DataStore> store = openStore();
    DataStoreTestAccess::setData(*store, ledgerOf(int(state.range(0))));
    int n = 0;
    // The first receipt after a load builds the card index.
    store->findOrCreateVendor(QStringLiteral("Warmup"), std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, {});
    for (auto _ : state) {
        // Alternately a new merchant (a new card) and a known one (its card completed).
        const int i = n++;
        if (i % 2 == 0)
            store->findOrCreateVendor(QStringLiteral("New Merchant %1").arg(i), QStringLiteral("1 New St"),
                                      std::nullopt, std::nullopt, std::nullopt, {});
        else
            store->findOrCreateVendor(cardName(i % int(state.range(0))).toUpper(), std::nullopt, std::nullopt,
                                      QStringLiteral("x%1@shop.test").arg(i), std::nullopt, {});
    }
    state.SetComplexityN(state.range(0));
}

template <class Op> void foldAll(benchmark::State &state, Op op)
{
    std::unique_ptr<DataStore> store = openStore();
    const AppData ledger = ledgerOf(int(state.range(0)));
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store's own copy, as a load gives it (no list shared with the bench).
        AppData own = ledger;
        own.txns.detach();
        own.vendors.detach();
        DataStoreTestAccess::setData(*store, std::move(own));
        state.ResumeTiming();
        op(*store);
        state.PauseTiming();
        removed = int(ledger.vendors.size() - store->data().vendors.size());
        state.ResumeTiming();
    }
    if (removed == 0)
        state.SkipWithError("nothing was merged");
    state.counters["removed"] = removed;
    state.SetComplexityN(state.range(0));
}

void mergeNearDuplicateVendors(benchmark::State &state)
{
    foldAll(state, [](DataStore &store) { benchmark::DoNotOptimize(store.mergeNearDuplicateVendors()); });
}

void mergeSameAddressVendors(benchmark::State &state)
{
    foldAll(state, [](DataStore &store) { benchmark::DoNotOptimize(store.mergeSameAddressVendors()); });
}

} // namespace

BENCHMARK(findOrCreateVendor)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(mergeNearDuplicateVendors)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(mergeSameAddressVendors)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

int main(int argc, char **argv)
{
    return bench::runStoreBenchmarks(argc, argv);
}
