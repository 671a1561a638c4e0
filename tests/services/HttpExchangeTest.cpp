// The bounded HTTP exchange against servers that answer with canned bytes:
// every way a body can be framed, and every way an answer can be broken or
// too large, ends with the right outcome and never more than the cap.
#include "kestova/services/HttpExchange.h"
#include "kestova/modules/network/NetworkEntries.h"
#include "kestova/services/ModuleLoader.h"
#include "kestova/services/NetworkMonitor.h"
#include "kestova/services/ProxySettings.h"

#include "common/LinkedNetworkModule.h"
#include "common/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kestova;
using namespace kestova::test;

namespace {

// Answers every connection with `answer` once the request's headers are in,
// then closes.
class CannedServer : public QObject {
public:
    // Port 0 lets the system pick a free port, which url() reads back.
    explicit CannedServer(QByteArray answer) : m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Each connection gets its own buffer, shared so that it lives as long as the
                // readyRead handler that copies it.
                auto seen = std::make_shared<QByteArray>();
                // The socket is the context of both connections, so its handlers go away with it
                // when deleteLater runs after the peer disconnects.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, seen] {
                    *seen += socket->readAll();
                    // Headers can arrive split over several reads, so the server answers only once
                    // the blank line that ends them is in. What it records may hold all, part or
                    // none of the body.
                    if (!seen->contains("\r\n\r\n"))
                        return;
                    m_request = *seen;
                    socket->write(m_answer);
                    // Hanging up after the answer is what ends the body in the case framed by the
                    // connection closing.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const
    {
        // The path and query are fixed so that the tests can look for the request line "POST
        // /v1/x?y=1".
        return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/x?y=1").arg(m_server.serverPort()));
    }
    QByteArray request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QByteArray m_request;
};

// A proxy with a canned answer to the tunnel request. When the answer opens
// the tunnel and `server` is set, it then plays the server at the far end:
// the request through the tunnel gets `server` as its answer.
class ScriptedProxy : public QObject {
public:
    // Heads are cut from the buffer one at a time. The first head the proxy sees is taken as the
    // tunnel request and gets m_answer. Any later head is taken as the request sent through the
    // tunnel and gets m_server, after which the proxy hangs up.
    ScriptedProxy(QByteArray answer, QByteArray server)
        : m_answer(std::move(answer)), m_server(std::move(server))
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
                auto seen = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, seen] {
                    *seen += socket->readAll();
                    const qsizetype end = seen->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = seen->left(end + 4);
                    // Removing the consumed head leaves any bytes sent after it to be matched as
                    // the next head.
                    seen->remove(0, end + 4);
                    if (m_connect.isEmpty()) {
                        m_connect = head;
                        socket->write(m_answer);
                        // With no far-end script, the proxy hangs up right after its answer. The
                        // refusal and hang-up cases need that.
                        if (m_server.isEmpty())
                            socket->disconnectFromHost();
                    } else {
                        m_tunnelled = head;
                        socket->write(m_server);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    NetworkProxy proxy() const
    {
        // The tests expect these credentials in the tunnel request's Proxy-Authorization header
        // and nowhere in the tunnelled request.
        return NetworkProxy(NetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_listener.serverPort(),
                            QStringLiteral("me"), QStringLiteral("p:ss"));
    }
    QByteArray connectRequest() const { return m_connect; }
    QByteArray tunnelledRequest() const { return m_tunnelled; }

private:
    QTcpServer m_listener;
    QByteArray m_answer;
    QByteArray m_server;
    QByteArray m_connect;
    QByteArray m_tunnelled;
};

// done is set only after response has been assigned, so a test that spins until done reads a
// finished result. body holds every piece the sink was given, including those that came before a
// failure.
struct Exchanged {
    bool done = false;
    HttpExchange::Response response;
    QByteArray body;
};

// The test calls this and then spins the event loop until done is set. out is shared, so the
// results stay reachable from both the coroutine and the test.
QCoro::Task<> exchangeInto(HttpExchange &exchange, QUrl url, qint64 cap, std::shared_ptr<Exchanged> out)
{
    // Named, not a temporary in the awaited call: GCC 12 destroys such
    // temporaries twice.
    const HttpExchange::Sink keep = [out](QByteArrayView piece) { out->body.append(piece); };
    const QByteArray method("POST");
    // A two-byte body, which is why successful cases expect "Content-Length: 2" in the request the
    // server saw.
    const QByteArray body("{}");
    // The sink is handed body pieces as they are read, so a failing exchange can still leave a
    // partial body in out. The expected bodies in the cases depend on that.
    out->response = co_await exchange.run(method, url, {}, body, cap, keep);
    out->done = true;
}

} // namespace

TEST(HttpExchange, FramesBodiesAndRefusesBrokenOrOversizedAnswers)
{
    using Error = HttpExchange::Error;
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // Each case names the expected outcome and the exact body the sink saw before it. With the cap
    // of 10: in "chunks adding up past the cap" the first chunk of 6 is passed on, and the second
    // would bring the total to 12, so the body stops at "hello ". A Content-Length of 11 is
    // refused before any byte is passed on. A chunk of 7fffffffffffffff after "hi" must come out
    // as tooLarge, not as a sum that wraps around.
    const struct {
        const char *name;
        QByteArray answer;
        Error error;
        QByteArray body;
    } cases[] = {
        {"length", ok + "Content-Length: 5\r\n\r\nhello", Error::none, "hello"},
        {"chunked with extensions and trailers",
         ok + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-Trailer: 1\r\n\r\n",
         Error::none, "hello"},
        {"until the connection closes", ok + "\r\nhello", Error::none, "hello"},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nhi",
         Error::none, "hi"},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", Error::none, ""},
        {"announced length over the cap", ok + "Content-Length: 11\r\n\r\nhello world", Error::tooLarge, ""},
        {"chunk over the cap", ok + "Transfer-Encoding: chunked\r\n\r\nb\r\nhello world\r\n0\r\n\r\n",
         Error::tooLarge, ""},
        {"chunks adding up past the cap",
         ok + "Transfer-Encoding: chunked\r\n\r\n6\r\nhello \r\n6\r\nworld!\r\n0\r\n\r\n", Error::tooLarge,
         "hello "},
        {"body past the cap without a length", ok + "\r\nhello world", Error::tooLarge, ""},
        {"endless header", ok + "X-Long: " + QByteArray(HttpExchange::maxHeaderBytes, 'a'), Error::tooLarge,
         ""},
        {"malformed chunk size", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
         Error::protocol, ""},
        {"chunk without its line end", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhiXX0\r\n\r\n",
         Error::protocol, "hi"},
        {"cut short", ok + "Content-Length: 10\r\n\r\nhello", Error::protocol, "hello"},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", Error::protocol, ""},
        // Framing as the standard has it: one length, digits only; chunked
        // the only coding; a chunk as large as a number can be after others.
        {"the same length twice", ok + "Content-Length: 5\r\nContent-Length: 5, 5\r\n\r\nhello", Error::none,
         "hello"},
        {"two different lengths", ok + "Content-Length: 2\r\nContent-Length: 5\r\n\r\nhello", Error::protocol,
         ""},
        {"two lengths in one header", ok + "Content-Length: 5, 2\r\n\r\nhello", Error::protocol, ""},
        {"length with a sign", ok + "Content-Length: +5\r\n\r\nhello", Error::protocol, ""},
        {"length in hexadecimal", ok + "Content-Length: 0x5\r\n\r\nhello", Error::protocol, ""},
        {"length past the largest number", ok + "Content-Length: 99999999999999999999\r\n\r\nhello",
         Error::protocol, ""},
        {"chunked after another coding",
         ok + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", Error::protocol, ""},
        {"chunked named in two headers",
         ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         Error::protocol, ""},
        {"coding in capitals", ok + "Transfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", Error::none,
         "hello"},
        {"empty length", ok + "Content-Length:\r\n\r\nhello", Error::protocol, ""},
        {"length of empty elements", ok + "Content-Length: ,\r\n\r\nhello", Error::protocol, ""},
        {"chunk size with a sign", ok + "Transfer-Encoding: chunked\r\n\r\n-0\r\n\r\n", Error::protocol, ""},
        {"largest chunk after a small one",
         ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n7fffffffffffffff\r\n" + QByteArray(20, 'x'),
         Error::tooLarge, "hi"},
    };
    // Each case gets a fresh server and a fresh exchange, so no connection or state carries over
    // between cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server(c.answer);
        HttpExchange exchange;
        auto out = std::make_shared<Exchanged>();
        // The cap of 10 is under the 11 bytes of "hello world", which is what the over-the-cap
        // cases rely on.
        exchangeInto(exchange, server.url(), 10, out);
        // If the exchange never finishes, the false result from spinUntil stops the test here,
        // instead of letting it check a result that was never set.
        ASSERT_TRUE(spinUntil([&] { return out->done; }));
        EXPECT_EQ(out->response.error, c.error) << out->response.errorString.toStdString();
        EXPECT_EQ(out->body, c.body);
        // This holds for failures too: no outcome may count more body bytes than the cap.
        EXPECT_LE(out->response.bodyBytes, 10);
        if (c.error == Error::none) {
            // The request line carries only the path and query of url(), not the scheme and host.
            EXPECT_TRUE(server.request().startsWith("POST /v1/x?y=1 HTTP/1.1\r\n"))
                << server.request().toStdString();
            EXPECT_TRUE(server.request().contains("\r\nContent-Length: 2\r\n"));
        }
    }

    // Nothing listens: no connection.
    quint16 closedPort = 0;
    {
        // The probe's port is released when it goes out of scope, so the exchange dials a port
        // with no listener on it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    HttpExchange exchange;
    auto out = std::make_shared<Exchanged>();
    exchangeInto(exchange, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), 10, out);
    ASSERT_TRUE(spinUntil([&] { return out->done; }));
    // A refused connection is told apart from a protocol error: nothing was ever read.
    EXPECT_EQ(out->response.error, Error::connection);
}

// Through an HTTP proxy the exchange asks for the tunnel itself and reads the
// proxy's answer under the same cap as any answer: a proxy that refuses,
// babbles, talks past its answer or hangs up ends the exchange as a failed
// connection, and nothing is sent to the far end but through an open tunnel.
TEST(HttpExchange, AsksTheProxyForATunnelAndReadsItsAnswerUnderTheCap)
{
    using Error = HttpExchange::Error;
    // The proxy's answer that opens the tunnel. served is what the far end then returns through
    // it.
    const QByteArray established = "HTTP/1.1 200 Connection established\r\n\r\n";
    const QByteArray served = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    const struct {
        const char *name;
        QByteArray answer;
        QByteArray server;
        Error error;
        const char *why;
    } cases[] = {
        {"tunnel opened", established, served, Error::none, ""},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + established, served, Error::none, ""},
        {"refused", "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n", "",
         Error::connection, "the proxy answered 407"},
        {"answer past the cap",
         "HTTP/1.1 200 Connection established\r\nX-Pad: " + QByteArray(HttpExchange::maxHeaderBytes, 'a'), "",
         Error::connection, "the proxy's answer is too large"},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "", Error::connection, "the proxy did not answer in HTTP"},
        {"more than its answer", established + "HTTP/1.1 200 OK\r\n", "", Error::connection,
         "the proxy sent more than its answer"},
        {"hangs up", "HTTP/1.1 200 Connection established\r\n", "", Error::connection,
         "the proxy closed the connection"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProxy proxy(c.answer, c.server);
        HttpExchange exchange;
        // Once a proxy is set, the exchange dials the proxy and names the URL's host only in the
        // tunnel request, even for a plain http URL.
        exchange.setProxy(proxy.proxy());
        auto out = std::make_shared<Exchanged>();
        // The host in this URL is never dialled. ScriptedProxy plays the far end.
        exchangeInto(exchange, QUrl(QStringLiteral("http://updates.example:8080/v1/x?y=1")), 10, out);
        ASSERT_TRUE(spinUntil([&] { return out->done; }));
        EXPECT_EQ(out->response.error, c.error) << out->response.errorString.toStdString();
        // The wording must match exactly. For a success it is empty.
        EXPECT_EQ(out->response.errorString.toStdString(), c.why);
        // The tunnel request names the host and port from the URL.
        EXPECT_TRUE(proxy.connectRequest().startsWith("CONNECT updates.example:8080 HTTP/1.1\r\n"))
            << proxy.connectRequest().toStdString();
        // The credentials set on the proxy, for the proxy.
        EXPECT_TRUE(proxy.connectRequest().contains("\r\nProxy-Authorization: Basic bWU6cDpzcw==\r\n"));
        if (c.error == Error::none) {
            EXPECT_EQ(out->body, "hello");
            // Inside the tunnel the request carries only the path and query. The proxy's
            // credentials must not be passed on to the far end.
            EXPECT_TRUE(proxy.tunnelledRequest().startsWith("POST /v1/x?y=1 HTTP/1.1\r\n"));
            EXPECT_FALSE(proxy.tunnelledRequest().contains("Proxy-Authorization"));
        } else {
            // For every failed tunnel, nothing was sent on past the proxy's answer.
            EXPECT_TRUE(proxy.tunnelledRequest().isEmpty());
        }
    }
}

// A proxy that opens its tunnel, or a server, that answers the secure
// handshake with bytes that are no handshake: the exchange fails as a
// connection that could not be made secure, in words, not in the TLS
// library's codes.
TEST(HttpExchange, ABabbleForAHandshakeFailsTheSecureConnectionInWords)
{
    // The same peer plays a proxy that opens a tunnel and then fails the handshake, or a server
    // that fails the handshake straight away.
    for (const bool viaProxy : {true, false}) {
        SCOPED_TRACE(viaProxy ? "inside a proxy's tunnel" : "from the server");
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&peer, &QTcpServer::newConnection, &peer, [&peer, viaProxy] {
            while (QTcpSocket *socket = peer.nextPendingConnection()) {
                // Without a proxy, the first bytes the peer gets are already the handshake, so
                // opened starts as true. Through a proxy, the first read is the tunnel request,
                // which is answered with "established".
                auto opened = std::make_shared<bool>(!viaProxy);
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, opened] {
                    socket->readAll();
                    if (!*opened) {
                        *opened = true;
                        socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
                        return;
                    }
                    // The handshake's first message came: garbage back.
                    socket->write(QByteArray(64, '\x7f') + "garbage\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        HttpExchange exchange;
        QUrl url(QStringLiteral("https://updates.example/feed"));
        if (viaProxy) {
            exchange.setProxy(
                NetworkProxy(NetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer.serverPort()));
        } else {
            // The direct case dials the peer itself over https on its local port.
            url = QUrl(QStringLiteral("https://127.0.0.1:%1/feed").arg(peer.serverPort()));
        }
        auto out = std::make_shared<Exchanged>();
        exchangeInto(exchange, url, 10, out);
        ASSERT_TRUE(spinUntil([&] { return out->done; }));
        EXPECT_EQ(out->response.error, HttpExchange::Error::connection);
        // The message says whether the secure link failed inside the proxy's tunnel or to the
        // server.
        EXPECT_EQ(out->response.errorString.toStdString(),
                  viaProxy ? "the secure connection through the proxy could not be set up"
                           : "the secure connection to the server could not be set up");
    }
}

// The module's file opened the way the program opens it (not the code linked
// into the tests): an exchange goes through its connection, its network watch
// reports, and the desktop's proxy can be asked.
TEST(NetworkModule, TheModuleFileCarriesExchangesAsTheProgramLoadsIt)
{
    const QString network = QLatin1String(networkModuleName);
    const QStringList folders = ModuleLoader::folders();
    // Each entry point is looked up by its symbol in the module file found in the loader's
    // folders. A failed lookup carries its reason in error, which the assertion prints.
    const ModuleLoader::Found open = ModuleLoader::resolveIn(folders, network, openNetworkConnectionSymbol);
    const ModuleLoader::Found proxy = ModuleLoader::resolveIn(folders, network, systemProxySymbol);
    const ModuleLoader::Found monitor = ModuleLoader::resolveIn(folders, network, openNetworkMonitorSymbol);
    ASSERT_TRUE(open && proxy && monitor) << (open.error + proxy.error + monitor.error).toStdString();
    // A different address from the linked function shows that the entry point really came from the
    // module file.
    EXPECT_NE(open.function, reinterpret_cast<void *>(&kestova_open_network_connection))
        << "the linked code, not the module's file";
    // For the rest of the test, the exchange, the monitor and the proxy lookup run on the
    // functions resolved from the file.
    NetworkModuleSwap fromFile(open.function, proxy.function, monitor.function);

    CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    HttpExchange exchange;
    auto out = std::make_shared<Exchanged>();
    // A cap of 100 lets the five-byte body through whole.
    exchangeInto(exchange, server.url(), 100, out);
    ASSERT_TRUE(spinUntil([&] { return out->done; }));
    EXPECT_EQ(out->response.error, HttpExchange::Error::none) << out->response.errorString.toStdString();
    EXPECT_EQ(out->response.status, 200);
    EXPECT_EQ(out->body, "hello");
    EXPECT_TRUE(server.request().startsWith("POST /v1/x?y=1 HTTP/1.1\r\n"));

    const std::unique_ptr<NetworkMonitor> watch = NetworkMonitor::createSystem();
    int reports = 0;
    watch->start([&](bool) { ++reports; });
    // At least one report must come from the module's monitor while the loop spins.
    EXPECT_TRUE(spinUntil([&] { return reports >= 1; }));

    // Seeded with a stale proxy that no real answer names, so a changed host shows that the call
    // wrote its answer.
    NetworkProxy desktops(NetworkProxy::Socks5Proxy, QStringLiteral("stale"), 1);
    const QUrl feed(QStringLiteral("https://updates.example.com/feed.json"));
    // The resolved pointer is called as the SystemProxy type, with the URL and the proxy to fill
    // in.
    reinterpret_cast<SystemProxy>(proxy.function)(&feed, &desktops);
    EXPECT_NE(desktops.hostName(), QStringLiteral("stale")) << "the answer replaces what was there";
}

// Without its module nothing goes out, and each user of the network says so
// or carries on: an exchange fails in words, the desktop's proxy is none,
// and the network watch counts the network as usable.
TEST(NetworkModule, WithoutItsModuleNothingGoesOutAndEachUserSaysSo)
{
    QTemporaryDir empty;
    // The module folder points at an empty directory and the entry points are set to null, so no
    // module can be found or used.
    ScopedEnvironment nowhere("KESTOVA_MODULE_DIR", empty.path().toUtf8());
    NetworkModuleSwap none(nullptr, nullptr, nullptr);

    CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    HttpExchange exchange;
    auto out = std::make_shared<Exchanged>();
    exchangeInto(exchange, server.url(), 100, out);
    ASSERT_TRUE(spinUntil([&] { return out->done; }));
    // The exchange fails before it connects. The server saw no request, and the message names the
    // module file that is missing.
    EXPECT_EQ(out->response.error, HttpExchange::Error::connection);
    EXPECT_EQ(out->response.errorString,
              QStringLiteral("network access is unavailable: kestova-network.so is not installed"));
    EXPECT_TRUE(out->body.isEmpty());
    EXPECT_TRUE(server.request().isEmpty());

    {
        std::vector<std::unique_ptr<ScopedEnvironment>> unset;
        // The proxy variables are cleared for this block's scope, so the only source left is the
        // desktop's proxy, which cannot be read without the module.
        for (const char *name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unset.push_back(std::make_unique<ScopedEnvironment>(name, QByteArray()));
        const ProxySettings::Choice choice =
            ProxySettings::forUrl(QUrl(QStringLiteral("https://updates.example.com/feed.json")));
        EXPECT_EQ(choice.proxy.type(), NetworkProxy::NoProxy);
        // A missing module yields no proxy and reports no problem.
        EXPECT_TRUE(choice.problem.isEmpty());
    }

    const std::unique_ptr<NetworkMonitor> watch = NetworkMonitor::createSystem();
    QList<bool> reports;
    watch->start([&](bool available) { reports.append(available); });
    // start() does not report at once. The single report comes once the event loop runs, and it
    // counts the network as usable.
    EXPECT_TRUE(reports.isEmpty()) << "the first report is not made inside start()";
    ASSERT_TRUE(spinUntil([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports, QList<bool>{true});
}
