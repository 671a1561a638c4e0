/*
 * Chooses the proxy for a connection. fromEnvironment reads the proxy variables through an
 * injected lookup, picks the one for the URL's scheme, checks the no-proxy list with bypasses, and
 * turns the value into a NetworkProxy or a problem message. forUrl passes the real environment
 * and, when no variable is set, asks the desktop through a function resolved from the network
 * module. A default Choice, with no problem, comes back when variables are set but none applies to
 * this URL or its host is bypassed.
 */
#include "kestova/services/ProxySettings.h"

#include "kestova/services/IpAddress.h"
#include "kestova/services/ModuleLoader.h"
#include "kestova/services/NetworkModule.h"

#include <QRegularExpression>

#include <initializer_list>

namespace kestova {

namespace {

// Each one, when set, hands the decision to the environment.
constexpr const char *proxyVariableNames[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                              "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};

struct ProxyVariable {
    const char *variable = nullptr;
    QByteArray value;
};

// Returns the first name, in the order given, whose value is non-blank after trimming, together
// with that trimmed value. When none is set it returns an empty ProxyVariable, which callers
// detect by its empty value.
ProxyVariable firstSetVariable(const ProxySettings::Variables &variables,
                               std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QByteArray value = variables(name).trimmed();
        if (!value.isEmpty())
            return {name, value};
    }
    return {};
}

// A host name or address as compared: lower case, without the brackets of
// an IPv6 address or the dot of a fully qualified name.
QString comparableHost(QString name)
{
    // Example: " [::1] " becomes "::1", and "Example.COM." becomes "example.com".
    name = name.trimmed().toLower();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

ProxySettings::Choice unusableProxy(const char *variable, const QString &why)
{
    ProxySettings::Choice choice;
    choice.problem =
        QStringLiteral("the proxy set in %1 cannot be used: %2").arg(QLatin1String(variable), why);
    return choice;
}

ProxySettings::Choice proxyFromVariable(const ProxyVariable &setting)
{
    QByteArray text = setting.value;
    if (!text.contains("://"))
        text.prepend("http://");
    const QUrl address(QString::fromUtf8(text), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return unusableProxy(setting.variable, QStringLiteral("it is not an address"));
    const QString scheme = address.scheme().toLower();
    NetworkProxy::ProxyType type = NetworkProxy::HttpProxy;
    if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        type = NetworkProxy::Socks5Proxy;
    else if (scheme != QLatin1String("http"))
        return unusableProxy(setting.variable,
                             QStringLiteral("Kestova does not speak to %1:// proxies").arg(scheme));
    ProxySettings::Choice choice;
    choice.proxy = NetworkProxy(type, address.host(), quint16(address.port(1080)),
                                address.userName(QUrl::FullyDecoded), address.password(QUrl::FullyDecoded));
    // "socks5" means the names are looked up here, "socks5h" by the proxy.
    if (scheme == QLatin1String("socks5"))
        choice.proxy.setLooksUpNames(false);
    return choice;
}

} // namespace

bool ProxySettings::bypasses(const QByteArray &noProxy, const QString &host)
{
    const QString name = comparableHost(host);
    // When the host is an address, entries are compared only as addresses or ranges; suffix
    // matching applies only to names.
    const std::optional<IpAddress> address = IpAddress::parse(name);
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QStringList entries = QString::fromUtf8(noProxy).split(separators, Qt::SkipEmptyParts);
    for (const QString &raw : entries) {
        if (raw == QLatin1String("*"))
            return true;
        if (address) {
            if (raw.contains(QLatin1Char('/'))) {
                const auto subnet = IpAddress::parseSubnet(raw);
                if (subnet && address->isInSubnet(*subnet))
                    return true;
            } else if (IpAddress::parse(comparableHost(raw)) == address) {
                return true;
            }
            continue;
        }
        QString entry = comparableHost(raw);
        // Leading dots are dropped, so ".example.com" and "example.com" match alike. The dot put
        // before the suffix keeps "badexample.com" from matching "example.com".
        while (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.isEmpty())
            continue;
        if (name == entry || name.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

std::optional<ProxySettings::Choice> ProxySettings::fromEnvironment(const QUrl &url,
                                                                    const Variables &variables)
{
    bool anySet = false;
    // Any proxy variable set, even one only for the other scheme, keeps the desktop out: an
    // https-only setup gives http addresses the default Choice.
    for (const char *name : proxyVariableNames)
        anySet = anySet || !variables(name).trimmed().isEmpty();
    if (!anySet)
        return std::nullopt;
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    ProxyVariable setting = secure ? firstSetVariable(variables, {"https_proxy", "HTTPS_PROXY"})
                                   : firstSetVariable(variables, {"http_proxy"});
    if (setting.value.isEmpty())
        setting = firstSetVariable(variables, {"all_proxy", "ALL_PROXY"});
    if (setting.value.isEmpty())
        return Choice{};
    // no_proxy is read lower case first; a blank value bypasses nothing, since no entries remain
    // after splitting.
    if (bypasses(firstSetVariable(variables, {"no_proxy", "NO_PROXY"}).value, url.host()))
        return Choice{};
    return proxyFromVariable(setting);
}

ProxySettings::Choice ProxySettings::forUrl(const QUrl &url)
{
    // A set variable decides even when its proxy is unusable: the problem is returned and the
    // desktop is not asked.
    if (std::optional<Choice> fromVariables =
            fromEnvironment(url, [](const char *name) { return qgetenv(name); }))
        return *fromVariables;
    // The desktop's settings; without the network module no connection
    // is made at all, and it says so.
    const auto system =
        ModuleLoader::resolveAs<SystemProxy>(QLatin1String(networkModuleName), systemProxySymbol);
    Choice choice;
    // The module's function fills choice.proxy in place for this URL; problem stays empty on this
    // path.
    if (system)
        system.function(&url, &choice.proxy);
    return choice;
}

} // namespace kestova
