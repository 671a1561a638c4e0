// The proxy variables of the environment, read as the common command-line
// tools read them.
#include "kestova/services/ProxySettings.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace kestova;

namespace {

struct ExpectedProxy {
    NetworkProxy::ProxyType type = NetworkProxy::NoProxy;
    QString host;
    quint16 port = 0;
};

ExpectedProxy goesDirect()
{
    return {};
}
ExpectedProxy httpProxyAt(const char *host, quint16 port)
{
    return {NetworkProxy::HttpProxy, QString::fromLatin1(host), port};
}
ExpectedProxy socksProxyAt(const char *host, quint16 port)
{
    return {NetworkProxy::Socks5Proxy, QString::fromLatin1(host), port};
}

} // namespace

TEST(ProxySettings, EnvironmentIsReadAsCommandLineToolsReadIt)
{
    const struct {
        const char *name;
        const char *url;
        QHash<QByteArray, QByteArray> variables;
        ExpectedProxy expected;
    } cases[] = {
        {"an address without a scheme is an HTTP proxy",
         "https://updates.example.com/feed.json",
         {{"https_proxy", "127.0.0.1:3128"}},
         httpProxyAt("127.0.0.1", 3128)},
        {"with its scheme",
         "https://updates.example.com/feed.json",
         {{"https_proxy", "http://proxy.lan:8080/"}},
         httpProxyAt("proxy.lan", 8080)},
        {"spaces around it",
         "https://updates.example.com/",
         {{"https_proxy", "  proxy.lan:8080 \n"}},
         httpProxyAt("proxy.lan", 8080)},
        {"without a port",
         "https://updates.example.com/",
         {{"https_proxy", "proxy.lan"}},
         httpProxyAt("proxy.lan", 1080)},
        {"upper case",
         "https://updates.example.com/",
         {{"HTTPS_PROXY", "proxy.lan:8080"}},
         httpProxyAt("proxy.lan", 8080)},
        {"lower case first",
         "https://updates.example.com/",
         {{"https_proxy", "lower.lan:1"}, {"HTTPS_PROXY", "upper.lan:2"}},
         httpProxyAt("lower.lan", 1)},
        {"an http address reads http_proxy",
         "http://updates.example.com/",
         {{"http_proxy", "proxy.lan:3128"}},
         httpProxyAt("proxy.lan", 3128)},
        {"never HTTP_PROXY", "http://updates.example.com/", {{"HTTP_PROXY", "proxy.lan:3128"}}, goesDirect()},
        {"https does not read http_proxy",
         "https://updates.example.com/",
         {{"http_proxy", "proxy.lan:3128"}},
         goesDirect()},
        {"all_proxy for every address",
         "https://updates.example.com/",
         {{"ALL_PROXY", "socks5h://proxy.lan"}},
         socksProxyAt("proxy.lan", 1080)},
        {"a bare domain covers its subdomains",
         "https://updates.example.com/",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", "example.com"}},
         goesDirect()},
        {"and itself",
         "https://example.com/",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", "example.com"}},
         goesDirect()},
        {"but no other name ending alike",
         "https://notexample.com/",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", "example.com"}},
         httpProxyAt("proxy.lan", 3128)},
        {"a leading dot",
         "https://updates.example.com/",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", ".example.com"}},
         goesDirect()},
        {"a star is every address",
         "https://updates.example.com/",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", "*"}},
         goesDirect()},
        {"entries trimmed",
         "https://updates.example.com/",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", " localhost , Example.COM "}},
         goesDirect()},
        {"NO_PROXY",
         "https://updates.example.com/",
         {{"https_proxy", "proxy.lan:3128"}, {"NO_PROXY", "example.com"}},
         goesDirect()},
        {"an address range",
         "https://10.1.2.3/feed.json",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", "192.168.0.0/16,10.0.0.0/8"}},
         goesDirect()},
        {"an address outside it",
         "https://11.1.2.3/feed.json",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", "10.0.0.0/8"}},
         httpProxyAt("proxy.lan", 3128)},
        {"an IPv6 address",
         "https://[::1]:8443/",
         {{"https_proxy", "proxy.lan:3128"}, {"no_proxy", "::1"}},
         goesDirect()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto variables = [&c](const char *name) { return c.variables.value(QByteArray(name)); };
        const std::optional<ProxySettings::Choice> choice =
            ProxySettings::fromEnvironment(QUrl(QString::fromLatin1(c.url)), variables);
        ASSERT_TRUE(choice.has_value()) << "left to the desktop";
        EXPECT_TRUE(choice->problem.isEmpty()) << choice->problem.toStdString();
        EXPECT_EQ(choice->proxy.type(), c.expected.type);
        if (c.expected.type != NetworkProxy::NoProxy) {
            EXPECT_EQ(choice->proxy.hostName(), c.expected.host);
            EXPECT_EQ(choice->proxy.port(), c.expected.port);
        }
    }
}

TEST(ProxySettings, CredentialsNameLookupsAndUnusableProxies)
{
    const auto only = [](const char *name, const char *value) {
        return [name, value](const char *asked) {
            return qstrcmp(name, asked) == 0 ? QByteArray(value) : QByteArray();
        };
    };
    const QUrl feed(QStringLiteral("https://updates.example.com/feed.json"));

    // Nothing set: the desktop's settings decide; no_proxy alone names no proxy.
    EXPECT_FALSE(ProxySettings::fromEnvironment(feed, only("", "")).has_value());
    EXPECT_FALSE(ProxySettings::fromEnvironment(feed, only("no_proxy", "example.com")).has_value());

    const auto withUser =
        ProxySettings::fromEnvironment(feed, only("https_proxy", "http://me:p%40ss@proxy.lan:3128"));
    ASSERT_TRUE(withUser.has_value());
    EXPECT_EQ(withUser->proxy.user(), QStringLiteral("me"));
    EXPECT_EQ(withUser->proxy.password(), QStringLiteral("p@ss"));

    // "socks5h" leaves the names to the proxy; "socks5" looks them up here.
    const auto remote = ProxySettings::fromEnvironment(feed, only("all_proxy", "socks5h://proxy.lan:1080"));
    const auto local = ProxySettings::fromEnvironment(feed, only("all_proxy", "socks5://proxy.lan:1080"));
    ASSERT_TRUE(remote && local);
    EXPECT_TRUE(remote->proxy.looksUpNames());
    EXPECT_FALSE(local->proxy.looksUpNames());

    // A proxy set up but not one we speak to is a reason, never a silent
    // connection past it.
    for (const char *unusable : {"https://proxy.lan:443", "socks4://proxy.lan:1080", "http://:3128"}) {
        SCOPED_TRACE(unusable);
        const auto choice = ProxySettings::fromEnvironment(feed, only("https_proxy", unusable));
        ASSERT_TRUE(choice.has_value());
        EXPECT_TRUE(choice->problem.contains(QStringLiteral("https_proxy"))) << choice->problem.toStdString();
    }
}
