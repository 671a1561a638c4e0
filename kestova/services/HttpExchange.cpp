#include "kestova/services/HttpExchange.h"

#include "kestova/services/ModuleLoader.h"
#include "kestova/services/NetworkModule.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace kestova {

namespace {

// A chunk-size line with its extensions, or one trailer line.
constexpr qsizetype maxLineBytes = 4096;

// Kept out of the coroutine body (GCC 12 mishandles some literals there).
QString notHttpMessage()
{
    return QStringLiteral("not an http address");
}

QString networkMissingMessage(const QString &why)
{
    const QString message = QStringLiteral("network access is unavailable: %1").arg(why);
    qWarning("%s", qPrintable(message));
    return message;
}

} // namespace

QByteArray HttpExchange::Response::header(QByteArrayView name) const
{
    for (const Header &h : headers)
        if (QByteArrayView(h.name).compare(name, Qt::CaseInsensitive) == 0)
            return h.value;
    return {};
}

HttpExchange::HttpExchange(QObject *parent) : QObject(parent) {}

HttpExchange::~HttpExchange()
{
    if (m_socket)
        m_socket->abort();
}

QCoro::Task<HttpExchange::Response> HttpExchange::run(QByteArray method, QUrl url, QList<Header> headers,
                                                      QByteArray body, qint64 maxBodyBytes, Sink sink)
{
    m_method = method;
    m_maxBodyBytes = maxBodyBytes;
    m_sink = std::move(sink);
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if ((!secure && scheme != QLatin1String("http")) || url.host().isEmpty()) {
        finish(Error::connection, notHttpMessage());
        co_return m_response;
    }
    m_buffer.resize(readBufferBytes);
    m_secure = secure;
    m_host = url.host();
    m_tunnelling = m_proxy.type() == NetworkProxy::HttpProxy;
    const auto open = ModuleLoader::resolveAs<OpenNetworkConnection>(QLatin1String(networkModuleName),
                                                                     openNetworkConnectionSymbol);
    if (!open) {
        // Ends from the event loop, as a connection that fails does: the
        // caller has finished starting the exchange by then.
        finish(Error::connection, networkMissingMessage(open.error));
        co_await qCoro(this, &HttpExchange::done);
        co_return m_response;
    }
    // The tunnel is ours to ask for; other kinds (SOCKS) the connection
    // speaks. It reads no further ahead than the buffer; the server waits.
    const NetworkProxy socketProxy = m_tunnelling ? NetworkProxy() : m_proxy;
    const NetworkConnection::Events events{[this] { onReadyRead(); }, [this] { onDisconnected(); },
                                           [this] { onSocketError(); }};
    m_socket.reset(open.function(secure, &socketProxy, readBufferBytes, &events));

    QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (path.isEmpty())
        path = "/";
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\n";
    request +=
        "Host: " + url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    for (const Header &h : headers)
        request += h.name + ": " + h.value + "\r\n";
    if (!body.isEmpty() || method == "POST" || method == "PUT")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // One request per connection: the end of the connection may end the body.
    request += "Connection: close\r\n\r\n";
    request += body;

    const quint16 port = quint16(url.port(secure ? 443 : 80));
    m_state = State::statusLine;
    if (m_tunnelling) {
        // "CONNECT host:port": the name as the server's certificate has it,
        // an IPv6 address in brackets.
        const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        const QByteArray target =
            (host.contains(':') ? '[' + host + ']' : host) + ':' + QByteArray::number(port);
        QByteArray ask = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        if (!m_proxy.user().isEmpty())
            ask += "Proxy-Authorization: Basic " +
                   (m_proxy.user() + QLatin1Char(':') + m_proxy.password()).toUtf8().toBase64() + "\r\n";
        ask += "\r\n";
        m_request = request;
        m_socket->connectPlainToHost(m_proxy.hostName(), m_proxy.port());
        m_socket->write(ask);
    } else {
        m_socket->connectToHost(url.host(), port);
        // Queued until the connection (and its handshake) is up.
        m_socket->write(request);
    }
    if (m_state != State::finished)
        co_await qCoro(this, &HttpExchange::done);
    co_return m_response;
}

void HttpExchange::abort()
{
    finish(Error::aborted, QStringLiteral("aborted"));
}

void HttpExchange::onReadyRead()
{
    while (m_state != State::finished && m_socket->bytesAvailable() > 0) {
        // Only what the decoder can take: a line is bounded, body bytes pass
        // straight through. What it left for later moves to the front.
        if (m_begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(m_end - m_begin));
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_end == m_buffer.size()) {
            // A whole buffer without a line's end; only headers come to this.
            answerFault(Error::tooLarge, QStringLiteral("the answer's headers are too large"),
                        QStringLiteral("the proxy's answer is too large"));
            return;
        }
        const qint64 got = m_socket->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got <= 0)
            return;
        m_end += qsizetype(got);
        emit progressed();
        if (!decode())
            return;
    }
}

void HttpExchange::onDisconnected()
{
    if (m_state == State::finished)
        return;
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    if (m_state == State::finished)
        return;
    if (m_state == State::body && m_remaining < 0)
        finish(Error::none);
    else
        answerFault(Error::protocol, QStringLiteral("the server closed the connection early"),
                    QStringLiteral("the proxy closed the connection"));
}

void HttpExchange::onSocketError()
{
    if (m_state == State::finished)
        return;
    // The peer closing is not an error of its own: the end of the body decides.
    const NetworkConnection::Failure failure = m_socket->failure();
    if (failure == NetworkConnection::Failure::closedByPeer || failure == NetworkConnection::Failure::none)
        return;
    // A peer that answers the handshake with something else than TLS is
    // named in words, not in the TLS library's codes.
    if (failure == NetworkConnection::Failure::secureSetup) {
        finish(Error::connection,
               m_proxy.type() == NetworkProxy::NoProxy
                   ? QStringLiteral("the secure connection to the server could not be set up")
                   : QStringLiteral("the secure connection through the proxy could not be set up"));
        return;
    }
    finish(Error::connection, m_socket->errorString());
}

QByteArrayView HttpExchange::pending() const
{
    return QByteArrayView(m_buffer.constData() + m_begin, m_end - m_begin);
}

void HttpExchange::consume(qsizetype bytes)
{
    m_begin += bytes;
    if (m_begin == m_end)
        m_begin = m_end = 0;
}

std::optional<QByteArrayView> HttpExchange::takeLine()
{
    const QByteArrayView rest = pending();
    const qsizetype end = rest.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    QByteArrayView line = rest.first(end);
    if (line.endsWith('\r'))
        line.chop(1);
    consume(end + 1);
    return line;
}

bool HttpExchange::decode()
{
    while (m_state != State::finished) {
        switch (m_state) {
        case State::connecting:
        case State::finished:
            return false;
        case State::statusLine:
        case State::headers: {
            const std::optional<QByteArrayView> line = takeLine();
            m_headerBytes += line ? line->size() + 2 : 0;
            if (m_headerBytes > maxHeaderBytes ||
                (!line && m_headerBytes + pending().size() > maxHeaderBytes)) {
                answerFault(Error::tooLarge, QStringLiteral("the answer's headers are too large"),
                            QStringLiteral("the proxy's answer is too large"));
                return false;
            }
            if (!line)
                return true;
            if (m_state == State::statusLine) {
                // "HTTP/1.1 200 OK"
                const QList<QByteArray> parts = line->toByteArray().split(' ');
                bool ok = false;
                const int status = parts.value(1).toInt(&ok);
                if (!line->startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
                    answerFault(Error::protocol, QStringLiteral("the server did not answer in HTTP"),
                                QStringLiteral("the proxy did not answer in HTTP"));
                    return false;
                }
                m_response.status = status;
                m_response.headers.clear();
                m_state = State::headers;
            } else if (!line->isEmpty()) {
                const qsizetype colon = line->indexOf(':');
                if (colon <= 0) {
                    answerFault(Error::protocol, QStringLiteral("the server sent a malformed header"),
                                QStringLiteral("the proxy sent a malformed header"));
                    return false;
                }
                m_response.headers.append({line->first(colon).trimmed().toByteArray().toLower(),
                                           line->sliced(colon + 1).trimmed().toByteArray()});
            } else if (m_tunnelling ? !tunnelEnded() : !headersEnded()) {
                return false;
            }
            break;
        }
        case State::body: {
            const QByteArrayView rest = pending();
            if (rest.isEmpty())
                return true;
            const qsizetype take =
                m_remaining < 0 ? rest.size() : qsizetype(qMin<qint64>(m_remaining, rest.size()));
            deliver(rest.first(take));
            if (m_state == State::finished)
                return false;
            consume(take);
            if (m_remaining >= 0) {
                m_remaining -= take;
                if (m_remaining == 0) {
                    finish(Error::none);
                    return false;
                }
            }
            break;
        }
        case State::chunkSize: {
            const std::optional<QByteArrayView> line = takeLine();
            if (!line) {
                if (pending().size() > maxLineBytes) {
                    finish(Error::protocol, QStringLiteral("the server sent a malformed chunk"));
                    return false;
                }
                return true;
            }
            // Extensions after a semicolon are not ours to read.
            const qsizetype semicolon = line->indexOf(';');
            const QByteArrayView digits = (semicolon < 0 ? *line : line->first(semicolon)).trimmed();
            qint64 size = -1;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
            // Hexadecimal digits only: the conversion would take a sign ("-0").
            const bool hexOnly =
                !digits.isEmpty() && std::isxdigit(static_cast<unsigned char>(digits.front()));
            if (!hexOnly || ec != std::errc() || end != digits.data() + digits.size() || size < 0) {
                finish(Error::protocol, QStringLiteral("the server sent a malformed chunk"));
                return false;
            }
            // Against the room left: a sum could pass the largest number.
            if (size > m_maxBodyBytes - m_response.bodyBytes) {
                finish(Error::tooLarge, QStringLiteral("the answer is too large"));
                return false;
            }
            m_remaining = size;
            m_state = size == 0 ? State::trailers : State::chunkData;
            break;
        }
        case State::chunkData: {
            const QByteArrayView rest = pending();
            if (rest.isEmpty())
                return true;
            const qsizetype take = qsizetype(qMin<qint64>(m_remaining, rest.size()));
            deliver(rest.first(take));
            if (m_state == State::finished)
                return false;
            consume(take);
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = State::chunkEnd;
            break;
        }
        case State::chunkEnd: {
            const std::optional<QByteArrayView> line = takeLine();
            if (!line) {
                if (pending().size() > 2) {
                    finish(Error::protocol, QStringLiteral("the server sent a malformed chunk"));
                    return false;
                }
                return true;
            }
            if (!line->isEmpty()) {
                finish(Error::protocol, QStringLiteral("the server sent a malformed chunk"));
                return false;
            }
            m_state = State::chunkSize;
            break;
        }
        case State::trailers: {
            const std::optional<QByteArrayView> line = takeLine();
            m_headerBytes += line ? line->size() + 2 : 0;
            if (m_headerBytes > maxHeaderBytes || (!line && pending().size() > maxLineBytes)) {
                finish(Error::tooLarge, QStringLiteral("the answer's headers are too large"));
                return false;
            }
            if (!line)
                return true;
            if (line->isEmpty()) {
                finish(Error::none);
                return false;
            }
            break;
        }
        }
    }
    return false;
}

bool HttpExchange::tunnelEnded()
{
    const int status = m_response.status;
    m_response.status = 0;
    m_response.headers.clear();
    if (status < 200) {
        m_state = State::statusLine;
        return true;
    }
    if (status >= 300) {
        finish(Error::connection, QStringLiteral("the proxy answered %1").arg(status));
        return false;
    }
    // Nothing may come before our request: the server speaks second.
    if (!pending().isEmpty() || m_socket->bytesAvailable() > 0) {
        finish(Error::connection, QStringLiteral("the proxy sent more than its answer"));
        return false;
    }
    m_tunnelling = false;
    m_headerBytes = 0;
    m_state = State::statusLine;
    // The certificate is checked against the server's name, not the
    // proxy's, and the name goes in the handshake.
    if (m_secure)
        m_socket->startSecure(m_host);
    // Sent as soon as the handshake is done.
    m_socket->write(std::exchange(m_request, QByteArray()));
    return true;
}

bool HttpExchange::headersEnded()
{
    // An interim answer ("100 Continue") is followed by the real one.
    if (m_response.status < 200) {
        m_state = State::statusLine;
        return true;
    }
    if (m_method == "HEAD" || m_response.status == 204 || m_response.status == 304) {
        finish(Error::none);
        return false;
    }
    // A transfer coding decides the framing over any length. Chunked is the
    // only one we read; one applied over another (say "gzip, chunked")
    // would hand the caller bytes it cannot use.
    const QList<QByteArray> codings = headerList("transfer-encoding");
    if (!codings.isEmpty()) {
        if (codings.size() == 1 && codings.first().compare("identity", Qt::CaseInsensitive) == 0) {
            // No coding at all: framed as if the header were not there.
        } else if (codings.size() == 1 && codings.first().compare("chunked", Qt::CaseInsensitive) == 0) {
            m_state = State::chunkSize;
            return true;
        } else {
            finish(Error::protocol, QStringLiteral("the server sent an encoding we do not read"));
            return false;
        }
    }
    // Only digits, and every copy of the header the same: with two lengths
    // there is no telling where the body ends. A length header without a
    // length is no answer to read until the end either.
    for (const Header &h : std::as_const(m_response.headers)) {
        if (h.name != "content-length")
            continue;
        const QList<QByteArray> elements = h.value.split(',');
        if (std::all_of(elements.cbegin(), elements.cend(),
                        [](const QByteArray &element) { return element.trimmed().isEmpty(); })) {
            finish(Error::protocol, QStringLiteral("the server sent a malformed length"));
            return false;
        }
    }
    const QList<QByteArray> lengths = headerList("content-length");
    if (lengths.isEmpty()) {
        m_remaining = -1;
        m_state = State::body;
        return true;
    }
    qint64 announced = -1;
    for (const QByteArray &length : lengths) {
        qint64 value = -1;
        const auto [end, ec] = std::from_chars(length.constData(), length.constData() + length.size(), value);
        const bool digitsOnly = !length.isEmpty() && length.front() >= '0' && length.front() <= '9';
        if (!digitsOnly || ec != std::errc() || end != length.constData() + length.size() ||
            (announced >= 0 && value != announced)) {
            finish(Error::protocol, QStringLiteral("the server sent a malformed length"));
            return false;
        }
        announced = value;
    }
    if (announced > m_maxBodyBytes) {
        finish(Error::tooLarge, QStringLiteral("the answer is too large"));
        return false;
    }
    if (announced == 0) {
        finish(Error::none);
        return false;
    }
    m_remaining = announced;
    m_state = State::body;
    return true;
}

QList<QByteArray> HttpExchange::headerList(QByteArrayView name) const
{
    QList<QByteArray> elements;
    for (const Header &h : m_response.headers) {
        if (QByteArrayView(h.name).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A list may hold empty elements; they count for nothing.
        for (const QByteArray &element : h.value.split(','))
            if (const QByteArray trimmed = element.trimmed(); !trimmed.isEmpty())
                elements.append(trimmed);
    }
    return elements;
}

void HttpExchange::answerFault(Error error, const QString &why, const QString &proxyWhy)
{
    // While the proxy's answer is read, any fault means no tunnel: the
    // connection failed, and the proxy is named.
    if (m_tunnelling)
        finish(Error::connection, proxyWhy);
    else
        finish(error, why);
}

void HttpExchange::deliver(QByteArrayView piece)
{
    if (piece.size() > m_maxBodyBytes - m_response.bodyBytes) {
        finish(Error::tooLarge, QStringLiteral("the answer is too large"));
        return;
    }
    m_response.bodyBytes += piece.size();
    if (m_sink)
        m_sink(piece);
}

void HttpExchange::finish(Error error, const QString &why)
{
    if (m_state == State::finished)
        return;
    m_state = State::finished;
    m_response.error = error;
    m_response.errorString = why;
    m_begin = m_end = 0;
    if (m_socket)
        m_socket->abort();
    // From the event loop: the caller may delete this exchange as soon as it
    // resumes, and this call may be deep inside a socket signal.
    QMetaObject::invokeMethod(this, &HttpExchange::done, Qt::QueuedConnection);
}

} // namespace kestova
