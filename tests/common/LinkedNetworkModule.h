#pragma once

namespace kestova::test {

// The network module's code linked into the tests, handed to the module
// loader (test_main does, for every test).
void provideLinkedNetworkModule();

// Puts other functions in the network module's place while it lives (null:
// none, so the module's file answers, or its absence says so); the linked
// code again afterwards.
class NetworkModuleSwap {
public:
    NetworkModuleSwap(void *openConnection, void *systemProxy, void *openMonitor);
    ~NetworkModuleSwap();
    NetworkModuleSwap(const NetworkModuleSwap &) = delete;
    NetworkModuleSwap &operator=(const NetworkModuleSwap &) = delete;
};

} // namespace kestova::test
