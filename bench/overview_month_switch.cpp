// A month switch on the dashboard and the insights screen over a large
// ledger: from setSelectedMonth until both screens' models hold the new
// month's figures. All of it runs on the GUI thread, so it is the time the
// window cannot answer.
#include "kestova/model/AppData.h"
#include "kestova/screens/overview/InsightsModel.h"
#include "kestova/screens/overview/OverviewModel.h"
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

// The generated ledger, grown to 50 subscriptions and 200 products.
AppData switchLedger(int transactions)
{
    AppData data = test::generateLedger(transactions);
    const QList<Subscription> subs = data.subs;
    for (int i = int(data.subs.size()); i < 50; ++i) {
        Subscription s = subs[i % subs.size()];
        s.id = QStringLiteral("sub-extra-%1").arg(i);
        data.subs.append(s);
    }
    const QList<Product> products = data.products;
    for (int i = int(data.products.size()); i < 200; ++i) {
        Product p = products[i % products.size()];
        p.id = QStringLiteral("p-extra-%1").arg(i);
        p.sku = QStringLiteral("SKU-X%1").arg(i);
        data.products.append(p);
    }
    return data;
}

void monthSwitch(benchmark::State &state)
{
    // The generated ledger runs to May 2025.
    ManualClock clock(QDateTime(QDate(2025, 5, 10), QTime(12, 0), QTimeZone::utc()));
    const AppData data = switchLedger(int(state.range(0)));
    DataStore store(std::make_shared<LedgerOnly>(data), std::make_shared<NoAuth>(), std::make_shared<NoOCR>(),
                    nullptr, &clock);
    if (!bench::waitForLedger(store, data.txns.size())) {
        state.SkipWithError("the ledger did not load");
        return;
    }
    OverviewModel overview(store, clock, QTimeZone::utc());
    InsightsModel insights(store, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc());

    const QString months[] = {QStringLiteral("2025-04"), QStringLiteral("2025-03")};
    int turn = 0;
    for (auto _ : state) {
        const QString &month = months[turn++ % 2];
        store.setSelectedMonth(month);
        if (overview.month() != month || insights.categoryCount().isEmpty()) {
            state.SkipWithError("a model missed the switch");
            break;
        }
        benchmark::DoNotOptimize(overview.kpis().size());
    }
    state.counters["transactions"] = double(data.txns.size());
}

} // namespace

BENCHMARK(monthSwitch)->Arg(100000)->Name("overviewMonthSwitch/100k")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
