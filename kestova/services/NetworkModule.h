#pragma once

#include "kestova/services/NetworkProxy.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace kestova {

class NetworkMonitor;

// The network module (kestova-network.so) holds every use of the network
// library, which with what it pulls in (proxy discovery, Kerberos, TLS) is
// loaded only when the program first goes on the network: an update check,
// the local language model, or the sync folder's watch on the network.
inline constexpr const char *networkModuleName = "network";

// One TCP connection, plain or secure, as the HTTP exchange drives it. Made
// by the module's kestova_open_network_connection; lives on the thread that
// made it, and calls its events there.
class NetworkConnection {
public:
    enum class Failure {
        none,
        // The peer closed the connection: not an error of its own.
        closedByPeer,
        // The secure connection could not be set up for another reason than
        // the certificate (the peer does not speak TLS).
        secureSetup,
        // Anything else: refused, reset, a certificate not valid for the
        // host, a SOCKS proxy's refusal… errorString() says which.
        other,
    };
    struct Events {
        std::function<void()> readyRead;
        std::function<void()> disconnected;
        std::function<void()> failed;
    };

    virtual ~NetworkConnection() = default;

    // Connects to `host`, securely from the start when the connection was
    // opened as secure.
    virtual void connectToHost(const QString &host, quint16 port) = 0;
    // Connects to `host` without TLS even on a secure connection: a proxy
    // that opens a tunnel first.
    virtual void connectPlainToHost(const QString &host, quint16 port) = 0;
    // Starts TLS on the connection made, checking the certificate against
    // `peerName`.
    virtual void startSecure(const QString &peerName) = 0;
    // Queued until the connection (and its handshake) is up.
    virtual void write(const QByteArray &bytes) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 read(char *into, qint64 most) = 0;
    // Ends the connection at once; no event comes after it.
    virtual void abort() = 0;
    virtual Failure failure() const = 0;
    virtual QString errorString() const = 0;
};

// kestova_open_network_connection: a connection, secure (https) or not,
// that speaks through `socketProxy` itself (none or SOCKS; an HTTP proxy's
// tunnel is the caller's to ask for) and reads no further ahead than
// `readBufferBytes`. The caller owns the result.
using OpenNetworkConnection = NetworkConnection *(*)(bool secure, const NetworkProxy *socketProxy,
                                                     qint64 readBufferBytes,
                                                     const NetworkConnection::Events *events);
inline constexpr const char *openNetworkConnectionSymbol = "kestova_open_network_connection";

// kestova_system_proxy: the desktop's proxy for `url`, the first one a
// connection can speak through; NoProxy when there is none.
using SystemProxy = void (*)(const QUrl *url, NetworkProxy *proxy);
inline constexpr const char *systemProxySymbol = "kestova_system_proxy";

// kestova_open_network_monitor: the system's watch on the network. The
// caller owns the result.
using OpenNetworkMonitor = NetworkMonitor *(*)();
inline constexpr const char *openNetworkMonitorSymbol = "kestova_open_network_monitor";

} // namespace kestova
