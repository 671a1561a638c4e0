#include "kestova/app/ViewRegistration.h"

#include "kestova/app/ShellRegistry.h"
#include "kestova/screens/overview/InsightsView.h"
#include "kestova/screens/overview/OverviewView.h"
#include "kestova/screens/signin/LoginView.h"
#include "kestova/screens/transactions/TransactionsView.h"
#include "kestova/store/DataStore.h"

namespace kestova {

void registerViews()
{
    // One line per screen family as it arrives, e.g.
    // ShellRegistry::registerLogin([](DataStore &store) { return new LoginView(store); });
    ShellRegistry::registerLogin([](DataStore &store) { return new LoginView(store, store.auth()); });
    ShellRegistry::registerScreen(Section::overview,
                                  [](DataStore &store) { return new OverviewView(store); });
    ShellRegistry::registerScreen(Section::transactions,
                                  [](DataStore &store) { return new TransactionsView(store); });
    ShellRegistry::registerScreen(Section::insights,
                                  [](DataStore &store) { return new InsightsView(store); });
}

} // namespace kestova
