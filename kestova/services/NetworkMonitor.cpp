#include "kestova/services/NetworkMonitor.h"

#include "kestova/services/ModuleLoader.h"
#include "kestova/services/NetworkModule.h"

#include <QMetaObject>
#include <QObject>

namespace kestova {

namespace {

// The system's watch lives in the network module, loaded when the watch
// starts (sync turned on), never before the first frame.
class ModuleNetworkMonitor final : public NetworkMonitor {
public:
    void start(std::function<void(bool)> report) override
    {
        const auto open = ModuleLoader::resolveAs<OpenNetworkMonitor>(QLatin1String(networkModuleName),
                                                                      openNetworkMonitorSymbol);
        if (open) {
            m_system.reset(open.function());
            m_system->start(std::move(report));
            return;
        }
        // As a backend that cannot tell: the network counts as usable, so a
        // missing module never keeps the sync folder from being written.
        qWarning("The network watch is unavailable (%s); the network counts as usable.",
                 qPrintable(open.error));
        QMetaObject::invokeMethod(
            &m_context, [report = std::move(report)] { report(true); }, Qt::QueuedConnection);
    }

private:
    QObject m_context;
    std::unique_ptr<NetworkMonitor> m_system;
};

} // namespace

std::unique_ptr<NetworkMonitor> NetworkMonitor::createSystem()
{
    return std::make_unique<ModuleNetworkMonitor>();
}

} // namespace kestova
