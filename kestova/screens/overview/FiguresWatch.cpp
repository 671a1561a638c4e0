/*
 * Connects a refresh callback to the store signals that move the selected month's figures. It also
 * re-runs the callback when the figures change on a new local day. A shared date, held by both
 * lambdas, records the day of the last refresh, so the midnight check compares against it.
 */
#include "kestova/screens/overview/FiguresWatch.h"

#include "kestova/services/Clock.h"
#include "kestova/store/DataStore.h"

#include <memory>

namespace kestova {

void watchFigures(DataStore &store, const QTimeZone &timeZone, QObject *receiver,
                  std::function<void()> refresh)
{
    auto day = std::make_shared<QDate>(store.clock().now().toTimeZone(timeZone).date());
    auto run = [&store, timeZone, day, refresh = std::move(refresh)] {
        *day = store.clock().now().toTimeZone(timeZone).date();
        refresh();
    };
    for (auto signal :
         {&DataStore::transactionsChanged, &DataStore::subscriptionsChanged, &DataStore::budgetsChanged,
          &DataStore::productsChanged, &DataStore::invoicesChanged, &DataStore::settingsChanged,
          &DataStore::analysisChanged, &DataStore::selectedMonthChanged})
        QObject::connect(&store, signal, receiver, run);
    // The store drops its figures at midnight without touching the ledger.
    QObject::connect(&store, &DataStore::metricsChanged, receiver, [&store, timeZone, day, run] {
        // Only a day change counts here; metricsChanged on the same day is ignored.
        if (store.clock().now().toTimeZone(timeZone).date() != *day)
            run();
    });
}

} // namespace kestova
