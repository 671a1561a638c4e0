#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>

namespace kestova {

// A proxy to connect through, as plain values: the window process names the
// user's proxy without linking the network library, which only the network
// module (kestova-network.so) loads.
class NetworkProxy {
public:
    enum ProxyType {
        NoProxy,
        HttpProxy,   // asked for a tunnel (CONNECT)
        Socks5Proxy, // spoken to by the connection itself
    };

    NetworkProxy() = default;
    explicit NetworkProxy(ProxyType type, QString hostName = {}, quint16 port = 0, QString user = {},
                          QString password = {})
        : m_type(type), m_hostName(std::move(hostName)), m_port(port), m_user(std::move(user)),
          m_password(std::move(password))
    {
    }

    ProxyType type() const { return m_type; }
    QString hostName() const { return m_hostName; }
    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // Whether the proxy looks the names up ("socks5h", and every HTTP
    // proxy) or they are looked up here first ("socks5").
    bool looksUpNames() const { return m_looksUpNames; }
    void setLooksUpNames(bool proxyLooksUp) { m_looksUpNames = proxyLooksUp; }

    bool operator==(const NetworkProxy &) const = default;

private:
    ProxyType m_type = NoProxy;
    QString m_hostName;
    quint16 m_port = 0;
    QString m_user;
    QString m_password;
    bool m_looksUpNames = true;
};

} // namespace kestova
