#pragma once

#include <functional>
#include <memory>

namespace kestova {

// Reports whether the network is usable: once soon after start(), then on
// every change, always on the GUI thread. Stops when destroyed.
class NetworkMonitor {
public:
    virtual ~NetworkMonitor() = default;
    virtual void start(std::function<void(bool available)> report) = 0;

    // The system's monitor (the network module's, loaded by start()).
    // Where no backend can be loaded, or the module is missing, the network
    // counts as available.
    static std::unique_ptr<NetworkMonitor> createSystem();
};

} // namespace kestova
