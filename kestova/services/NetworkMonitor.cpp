#include "kestova/services/NetworkMonitor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkInformation>
#include <QObject>

namespace kestova {

namespace {

class SystemNetworkMonitor final : public NetworkMonitor {
public:
    void start(std::function<void(bool)> report) override
    {
        m_report = std::move(report);
        QNetworkInformation *info = nullptr;
        if (QNetworkInformation::loadDefaultBackend() ||
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            info = QNetworkInformation::instance();
        if (info && info->supports(QNetworkInformation::Feature::Reachability))
            QObject::connect(info, &QNetworkInformation::reachabilityChanged, &m_context,
                             [this](QNetworkInformation::Reachability r) { m_report(usable(r)); });
        else
            info = nullptr;
        // The first report comes from the event loop, as later ones do.
        QMetaObject::invokeMethod(
            &m_context, [this, info] { m_report(info ? usable(info->reachability()) : true); },
            Qt::QueuedConnection);
    }

private:
    // Unknown counts as usable: a backend that cannot tell must not keep
    // the sync folder from being written.
    static bool usable(QNetworkInformation::Reachability r)
    {
        return r != QNetworkInformation::Reachability::Disconnected;
    }

    QObject m_context;
    std::function<void(bool)> m_report;
};

} // namespace

std::unique_ptr<NetworkMonitor> NetworkMonitor::createSystem()
{
    return std::make_unique<SystemNetworkMonitor>();
}

} // namespace kestova
