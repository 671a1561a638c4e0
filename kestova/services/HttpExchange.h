#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "kestova/services/NetworkProxy.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kestova {

class NetworkConnection;

// One HTTP/1.1 request on a connection of its own, whose answer is read
// through a small buffer and decoded as it arrives. However long the body,
// whatever its transfer encoding or the size of its chunks, the exchange
// holds no more than that buffer, and it ends the moment the body passes its
// cap. (The network access manager keeps every chunk of a chunked body as a
// piece of its own until the caller reads, so a server sending tiny chunks
// grows it without bound.) Redirects are not followed; callers that accept
// them ask again. No cookies, caching or compression.
//
// The connection itself comes from the network module (kestova-network.so),
// loaded by the first exchange; without the module every exchange ends at
// once as a connection error that says so.
//
// Lives on the thread that runs it; run() suspends, never blocks.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    enum class Error {
        none,
        connection, // no connection, refused, reset, a failed TLS handshake, a
                    // proxy that did not open its tunnel, or no network module
        protocol,   // the answer is not HTTP, or ended before it was complete
        tooLarge,   // the body (or the headers) passed the cap
        aborted,    // abort() was called
    };
    struct Header {
        QByteArray name; // lower-cased
        QByteArray value;
    };
    struct Response {
        Error error = Error::none;
        int status = 0;
        QList<Header> headers;
        qint64 bodyBytes = 0; // handed to the sink
        QString errorString;
        QByteArray header(QByteArrayView name) const;
    };
    // Takes each piece of the decoded body as it arrives.
    using Sink = std::function<void(QByteArrayView piece)>;

    // Headers larger than this are refused.
    static constexpr qint64 maxHeaderBytes = 64 * 1024;
    // What the connection reads ahead of the decoder.
    static constexpr qint64 readBufferBytes = 64 * 1024;

    explicit HttpExchange(QObject *parent = nullptr);
    ~HttpExchange() override;

    // The proxy to connect through; none unless set. An HTTP proxy is asked
    // for a tunnel to the host (CONNECT), which is what https needs; its
    // answer is read here, under the same header cap as any answer (the
    // socket's own proxy support reads it without a bound), and any failure
    // of the tunnel is a connection error. Credentials set on the proxy go
    // with the request (Basic, as proxies take them).
    void setProxy(const NetworkProxy &proxy) { m_proxy = proxy; }

    // Sends the request to `url` (http or https; the certificate must be valid
    // for the host) and hands the body to `sink`. Ends with tooLarge as soon
    // as a body longer than `maxBodyBytes` is announced or arrives; nothing
    // past the cap reaches the sink. Run once per exchange.
    QCoro::Task<Response> run(QByteArray method, QUrl url, QList<Header> headers, QByteArray body,
                              qint64 maxBodyBytes, Sink sink);

    // The answer's status once its status line has come; 0 before.
    int status() const { return m_response.status; }

    // Ends a running exchange at once with `Error::aborted`.
    void abort();

signals:
    // Body or header bytes came in (a silence timer restarts on it).
    void progressed();
    void done();

private:
    enum class State {
        connecting,
        statusLine,
        headers,
        body,
        chunkSize,
        chunkData,
        chunkEnd,
        trailers,
        finished
    };

    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    // Decodes what the buffer holds; false once the exchange has ended.
    bool decode();
    // The bytes read but not yet decoded.
    QByteArrayView pending() const;
    void consume(qsizetype bytes);
    // The next line without its line end, taken from the buffer; nullopt
    // until its end has come. The view lasts until the next read.
    std::optional<QByteArrayView> takeLine();
    bool headersEnded();
    // The proxy's answer to CONNECT has ended: the tunnel is up, or refused.
    bool tunnelEnded();
    // The elements of every copy of a list-valued header, in order.
    QList<QByteArray> headerList(QByteArrayView name) const;
    // Ends with a fault of the answer being read: the server's, or while the
    // tunnel is asked for, the proxy's.
    void answerFault(Error error, const QString &why, const QString &proxyWhy);
    void deliver(QByteArrayView piece);
    void finish(Error error, const QString &why = QString());

    std::unique_ptr<NetworkConnection> m_socket;
    NetworkProxy m_proxy;
    State m_state = State::connecting;
    QByteArray m_method;
    // The request, held back while the proxy opens the tunnel.
    QByteArray m_request;
    QString m_host;
    bool m_secure = false;
    // The proxy's answer is being read, not the server's.
    bool m_tunnelling = false;
    // Read but not yet decoded: m_buffer[m_begin, m_end). Allocated once and
    // decoded in place, so a body of tiny chunks costs no memory per chunk.
    QByteArray m_buffer;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    qint64 m_headerBytes = 0; // of the status line and headers so far
    qint64 m_remaining = -1;  // of the body or the current chunk; -1: until the end
    qint64 m_maxBodyBytes = 0;
    Sink m_sink;
    Response m_response;
};

} // namespace kestova
