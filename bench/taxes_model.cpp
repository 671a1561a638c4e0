// The taxes screen after one change of a large ledger: 100k transactions of
// which 20k are deductible expenses. "afterOneChange" times the whole path of
// an edit as the screen sees it (the store's change, the figures it reads and
// the model's list, order and write-offs); "listOnly" the model's own share.
#include "kestova/model/AppData.h"
#include "kestova/screens/planning/TaxesModel.h"
#include "kestova/services/Clock.h"
#include "kestova/store/DataStore.h"

#include "../tests/common/LedgerFixtures.h"
#include "StoreDoubles.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace kestova;
using bench::LedgerOnly;
using bench::NoAuth;
using bench::NoOCR;

namespace {

constexpr int deductibleCount = 20000;

// The generated ledger with every fourth expense deductible, 20k in all.
AppData taxLedger(int transactions)
{
    AppData data = test::generateLedger(transactions);
    int expenses = 0;
    int deductible = 0;
    for (Transaction &t : data.txns) {
        t.deductible = false;
        if (t.amount < 0 && expenses++ % 4 == 0 && deductible < deductibleCount) {
            t.deductible = true;
            ++deductible;
        }
    }
    return data;
}

qsizetype firstDeductible(const AppData &data)
{
    for (qsizetype i = 0; i < data.txns.size(); ++i) {
        if (data.txns[i].deductible)
            return i;
    }
    return 0;
}

void afterOneChange(benchmark::State &state)
{
    ManualClock clock(QDateTime(QDate(2025, 5, 10), QTime(12, 0), QTimeZone::utc()));
    const AppData data = taxLedger(int(state.range(0)));
    DataStore store(std::make_shared<LedgerOnly>(data), std::make_shared<NoAuth>(), std::make_shared<NoOCR>(),
                    nullptr, &clock);
    if (!bench::waitForLedger(store, data.txns.size())) {
        state.SkipWithError("the ledger did not load");
        return;
    }
    TaxesModel model(store);
    Transaction edited = data.txns.at(firstDeductible(data));
    // The first edit builds the store's transaction index and takes the
    // store's own copy of the loaded list (shared with the loader until
    // something is written); the screen pays that once per load, not per
    // edit. It must change the transaction: an edit that writes nothing
    // leaves both for the first timed one.
    edited.amount -= 1;
    store.saveTransaction(edited, false);
    int turn = 0;
    for (auto _ : state) {
        // An edit as the editor saves it.
        edited.amount = -10.0 - (turn++ % 7);
        store.saveTransaction(edited, false);
        benchmark::DoNotOptimize(model.rows()->rowCount());
    }
    state.counters["deductibles"] = double(model.summary().rows.size());
}

void listOnly(benchmark::State &state)
{
    const AppData data = taxLedger(int(state.range(0)));
    TaxRowsModel rows;
    for (auto _ : state) {
        TaxSummary summary = TaxSummary::of(data.txns);
        rows.setRows(summary.rows, 8);
        benchmark::DoNotOptimize(summary.writeOffs.size());
    }
}

} // namespace

BENCHMARK(afterOneChange)->Arg(100000)->Name("taxesModel/afterOneChange/100k")->Unit(benchmark::kMillisecond);
BENCHMARK(listOnly)->Arg(100000)->Name("taxesModel/listOnly/100k")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
