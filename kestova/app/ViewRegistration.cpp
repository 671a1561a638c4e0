#include "kestova/app/ViewRegistration.h"

#include "kestova/app/ShellRegistry.h"

namespace kestova {

void registerViews()
{
    // One line per screen family as it arrives, e.g.
    // ShellRegistry::registerLogin([](DataStore &store) { return new LoginView(store); });
}

} // namespace kestova
