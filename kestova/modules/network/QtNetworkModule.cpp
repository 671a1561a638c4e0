// The network module: TCP and TLS connections, the desktop's proxy and the
// watch on the network through Qt Network, which (with proxy discovery,
// Kerberos and the TLS backend it pulls in) is loaded only when the program
// first goes on the network.
#include "kestova/modules/network/NetworkEntries.h"
#include "kestova/services/NetworkMonitor.h"

#include <QMetaObject>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QObject>
#include <QSslSocket>
#include <QTcpSocket>

#include <memory>

namespace kestova {
namespace {

QNetworkProxy toQtProxy(const NetworkProxy &proxy)
{
    switch (proxy.type()) {
    case NetworkProxy::NoProxy:
        break;
    case NetworkProxy::HttpProxy:
    case NetworkProxy::Socks5Proxy: {
        QNetworkProxy qt(proxy.type() == NetworkProxy::HttpProxy ? QNetworkProxy::HttpProxy
                                                                 : QNetworkProxy::Socks5Proxy,
                         proxy.hostName(), proxy.port(), proxy.user(), proxy.password());
        if (!proxy.looksUpNames())
            qt.setCapabilities(qt.capabilities() & ~QNetworkProxy::HostNameLookupCapability);
        return qt;
    }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

class QtNetworkConnection final : public NetworkConnection {
public:
    QtNetworkConnection(bool secure, const NetworkProxy &proxy, qint64 readBufferBytes, Events events)
        : m_events(std::move(events)), m_secure(secure)
    {
        if (secure)
            m_socket = std::make_unique<QSslSocket>();
        else
            m_socket = std::make_unique<QTcpSocket>();
        m_socket->setProxy(toQtProxy(proxy));
        m_socket->setReadBufferSize(readBufferBytes);
        // Through a context of their own, let go of in abort(): no event
        // comes after it.
        QObject::connect(m_socket.get(), &QTcpSocket::readyRead, &m_context,
                         [this] { notify(m_events.readyRead); });
        QObject::connect(m_socket.get(), &QTcpSocket::disconnected, &m_context,
                         [this] { notify(m_events.disconnected); });
        QObject::connect(m_socket.get(), &QTcpSocket::errorOccurred, &m_context,
                         [this] { notify(m_events.failed); });
    }

    ~QtNetworkConnection() override { abort(); }

    void connectToHost(const QString &host, quint16 port) override
    {
        if (m_secure)
            static_cast<QSslSocket *>(m_socket.get())->connectToHostEncrypted(host, port);
        else
            m_socket->connectToHost(host, port);
    }

    void connectPlainToHost(const QString &host, quint16 port) override
    {
        m_socket->connectToHost(host, port);
    }

    void startSecure(const QString &peerName) override
    {
        if (!m_secure)
            return;
        auto *secure = static_cast<QSslSocket *>(m_socket.get());
        secure->setPeerVerifyName(peerName);
        secure->startClientEncryption();
    }

    void write(const QByteArray &bytes) override { m_socket->write(bytes); }
    qint64 bytesAvailable() const override { return m_socket->bytesAvailable(); }
    qint64 read(char *into, qint64 most) override { return m_socket->read(into, most); }

    void abort() override
    {
        m_socket->disconnect(&m_context);
        m_socket->abort();
    }

    Failure failure() const override
    {
        const QAbstractSocket::SocketError error = m_socket->error();
        if (error == QAbstractSocket::RemoteHostClosedError)
            return Failure::closedByPeer;
        // A handshake that failed for a reason other than the certificate
        // (whose faults come in words) says so in the TLS library's own
        // codes; a server or proxy that answers it with something else than
        // TLS does that.
        const bool certificate =
            m_secure && !static_cast<const QSslSocket *>(m_socket.get())->sslHandshakeErrors().isEmpty();
        if ((error == QAbstractSocket::SslHandshakeFailedError && !certificate) ||
            error == QAbstractSocket::SslInternalError || error == QAbstractSocket::SslInvalidUserDataError)
            return Failure::secureSetup;
        return Failure::other;
    }

    QString errorString() const override { return m_socket->errorString(); }

private:
    static void notify(const std::function<void()> &event)
    {
        if (event)
            event();
    }

    Events m_events;
    bool m_secure;
    QObject m_context;
    std::unique_ptr<QTcpSocket> m_socket;
};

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
} // namespace kestova

KESTOVA_NETWORK_ENTRY kestova::NetworkConnection *
kestova_open_network_connection(bool secure, const kestova::NetworkProxy *socketProxy, qint64 readBufferBytes,
                                const kestova::NetworkConnection::Events *events)
{
    return new kestova::QtNetworkConnection(secure, socketProxy ? *socketProxy : kestova::NetworkProxy(),
                                            readBufferBytes,
                                            events ? *events : kestova::NetworkConnection::Events{});
}

KESTOVA_NETWORK_ENTRY void kestova_system_proxy(const QUrl *url, kestova::NetworkProxy *proxy)
{
    *proxy = kestova::NetworkProxy();
    // The first one a connection can speak through; the list may also name
    // caching-only kinds.
    for (const QNetworkProxy &qt : QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(*url))) {
        switch (qt.type()) {
        case QNetworkProxy::NoProxy:
            return;
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::Socks5Proxy:
            *proxy = kestova::NetworkProxy(qt.type() == QNetworkProxy::HttpProxy
                                               ? kestova::NetworkProxy::HttpProxy
                                               : kestova::NetworkProxy::Socks5Proxy,
                                           qt.hostName(), qt.port(), qt.user(), qt.password());
            proxy->setLooksUpNames(qt.capabilities().testFlag(QNetworkProxy::HostNameLookupCapability));
            return;
        default:
            break;
        }
    }
}

KESTOVA_NETWORK_ENTRY kestova::NetworkMonitor *kestova_open_network_monitor()
{
    return new kestova::SystemNetworkMonitor();
}
