/*
 * Registers the network module's three entry points with ModuleLoader under the module's name:
 * either the functions linked into the test binary, or replacements a test passes in.
 * NetworkModuleSwap provides its replacements on construction and provides the linked functions
 * again on destruction.
 */
#include "LinkedNetworkModule.h"

#include "kestova/modules/network/NetworkEntries.h"
#include "kestova/services/ModuleLoader.h"

namespace kestova::test {

namespace {

void provideNetworkModule(void *openConnection, void *systemProxy, void *openMonitor)
{
    const QString network = QLatin1String(networkModuleName);
    ModuleLoader::provide(network, openNetworkConnectionSymbol, openConnection);
    ModuleLoader::provide(network, systemProxySymbol, systemProxy);
    ModuleLoader::provide(network, openNetworkMonitorSymbol, openMonitor);
}

} // namespace

void provideLinkedNetworkModule()
{
    provideNetworkModule(reinterpret_cast<void *>(&kestova_open_network_connection),
                         reinterpret_cast<void *>(&kestova_system_proxy),
                         reinterpret_cast<void *>(&kestova_open_network_monitor));
}

NetworkModuleSwap::NetworkModuleSwap(void *openConnection, void *systemProxy, void *openMonitor)
{
    provideNetworkModule(openConnection, systemProxy, openMonitor);
}

// The destructor provides the linked functions, not whatever had been provided before this swap.
NetworkModuleSwap::~NetworkModuleSwap()
{
    provideLinkedNetworkModule();
}

} // namespace kestova::test
