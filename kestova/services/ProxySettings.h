#pragma once

#include "kestova/services/NetworkProxy.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestova {

// The proxy the user set up for an address. The proxy variables of the
// environment are read as the common command-line tools read them, and
// decide when any is set; the desktop's settings otherwise (asked through
// the network module, which is loaded then; without it, none).
//
// - https addresses: https_proxy, else HTTPS_PROXY; http addresses:
//   http_proxy (never HTTP_PROXY, which a web server's scripts may receive
//   from a request); both then all_proxy, ALL_PROXY. Lower case first.
// - An address without a scheme ("127.0.0.1:3128") is an HTTP proxy;
//   "socks5h://" lets the proxy look up names, "socks5://" looks them up
//   here. Without a port, 1080. "user:password@" is sent to the proxy.
// - no_proxy, else NO_PROXY: entries separated by commas (or spaces), each
//   trimmed. A name covers itself and every name under it ("example.com"
//   and ".example.com" cover "updates.example.com"); an address or a range
//   ("10.0.0.0/8") covers addresses; "*" covers everything.
class ProxySettings {
public:
    ProxySettings() = delete;

    struct Choice {
        NetworkProxy proxy;
        // Set when a proxy was set up but cannot be used; the connection is
        // then not made at all, rather than made past the user's proxy.
        QString problem;
    };

    // The value of an environment variable; empty when unset.
    using Variables = std::function<QByteArray(const char *name)>;

    // For `url`, from this process's environment or the desktop.
    static Choice forUrl(const QUrl &url);
    // From the environment alone; none when no proxy variable is set, and
    // the desktop's settings decide.
    static std::optional<Choice> fromEnvironment(const QUrl &url, const Variables &variables);
    // Whether a no_proxy list covers `host`.
    static bool bypasses(const QByteArray &noProxy, const QString &host);
};

} // namespace kestova
