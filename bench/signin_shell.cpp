// Sign-in to a usable shell on a large ledger: the store's start-up load
// (the sealed ledger opened and decoded on a worker thread, then applied on
// the GUI thread) and the first screen's models built as the shell builds
// them, the overview and the transaction list. Goal: 1 s at 100k. Beside it
// the ledger load's floor over the same bytes (decrypting plus a simdjson
// pass visiting every value) and the ratio of the two.
#include "LedgerFloor.h"

#include "kestova/screens/overview/OverviewModel.h"
#include "kestova/screens/transactions/TransactionsModel.h"
#include "kestova/services/Clock.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/DataStore.h"

#include "StoreDoubles.h"

#include <QCoreApplication>
#include <QEventLoop>

using namespace kestova;
using bench::NoAuth;
using bench::NoOCR;

namespace {

// The ledger file as the persistence reads it: opened and decoded when the
// store's load asks, on the worker that asks.
class SealedLedger final : public PersistenceService {
public:
    explicit SealedLedger(const QByteArray &sealed) : m_sealed(sealed) {}
    std::optional<AppData> load() override { return bench::loadPass(m_sealed); }
    void save(const LedgerSnapshot &) override {}

private:
    QByteArray m_sealed;
};

void signIn(benchmark::State &state)
{
    const int size = int(state.range(0));
    const QByteArray &sealed = bench::sealedLedger(size);
    // The generated ledger runs to May 2025.
    ManualClock clock(QDateTime(QDate(2025, 5, 10), QTime(12, 0), QTimeZone::utc()));
    std::vector<double> floors;
    std::vector<double> signIns;
    qsizetype listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(bench::timed([&] { return bench::floorPass(sealed); }).wall);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            DataStore store(std::make_shared<SealedLedger>(sealed), std::make_shared<NoAuth>(),
                            std::make_shared<NoOCR>(), nullptr, &clock);
            if (!bench::waitForLedger(store, size)) {
                state.SkipWithError("the ledger did not load");
                return;
            }
            OverviewModel overview(store, clock, QTimeZone::utc());
            TransactionsModel list(store);
            listed = list.listedCount();
            signIns.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // Tearing the shell and the ledger down is no part of signing in.
            state.PauseTiming();
            benchmark::DoNotOptimize(overview.kpis().size());
        }
        state.ResumeTiming();
    }
    const double floor = bench::median(floors);
    const double signInTime = bench::median(signIns);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["signin_ms"] = signInTime * 1e3;
    state.counters["ratio"] = floor > 0 ? signInTime / floor : 0;
    state.counters["listed"] = double(listed);
}

} // namespace

BENCHMARK(signIn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runStoreBenchmarks(argc, argv);
}
