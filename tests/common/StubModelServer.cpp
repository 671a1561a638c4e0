/*
 * Speaks just enough HTTP/1.1 on a loopback port for a model client under test. Each accepted
 * socket is owned by the server and keeps its bytes in a dynamic property until a full request,
 * with its Content-Length body, has arrived. That request is recorded and routed: /v1/models is
 * answered from the configured list, status and hang flag; /v1/chat/completions goes to the test's
 * handler; anything else gets a 404. respond writes the reply with a length, in chunks or as a
 * trickle.
 */
#include "common/StubModelServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

namespace kestova::test {

StubModelServer::StubModelServer()
{
    // Port 0 lets the system pick a free port; url() reports the one chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Parenting the socket to the server lets openConnections find it, and ends it
            // together with the server.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

StubModelServer::~StubModelServer() = default;

QString StubModelServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QList<StubModelServer::Request> StubModelServer::chatRequests() const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == "/v1/chat/completions")
            out.append(r);
    return out;
}

int StubModelServer::openConnections() const
{
    int n = 0;
    for (QTcpSocket *s : findChildren<QTcpSocket *>())
        if (s->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

QByteArray StubModelServer::completion(const QByteArray &content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), QString::fromUtf8(content)}};
    const QJsonObject choice{{QStringLiteral("index"), 0},
                             {QStringLiteral("message"), message},
                             {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}})
        .toJson(QJsonDocument::Compact);
}

void StubModelServer::onReadyRead(QTcpSocket *socket)
{
    // Bytes may arrive over several reads, so the partial request is kept on the socket until it
    // is complete.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Lines are split on newline only; the trims below remove the trailing carriage return.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    qsizetype length = 0;
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        // Header names are compared without case. Without a Content-Length, the body is taken to
        // be empty.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // Example: headers ending at offset 100 with Content-Length 20 need 124 bytes before the
    // request is handled.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    // Any bytes after this request's body are discarded along with the buffer.
    socket->setProperty("buffer", QByteArray());
    Request request{start.value(0), start.value(1), buffer.mid(headerEnd + 4, length)};
    m_requests.append(request);

    Reply reply;
    if (request.path == "/v1/models") {
        QJsonArray data;
        for (const QString &id : m_models)
            data.append(
                QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("object"), QStringLiteral("model")}});
        reply.status = m_modelsStatus;
        // A hanging models reply is recorded but never written.
        reply.hang = m_modelsHang;
        reply.body = QJsonDocument(QJsonObject{{QStringLiteral("object"), QStringLiteral("list")},
                                               {QStringLiteral("data"), data}})
                         .toJson(QJsonDocument::Compact);
    } else if (request.path == "/v1/chat/completions" && m_chat) {
        reply = m_chat(request);
    } else {
        // Unknown paths get a 404, and so do chat requests when no handler is set.
        reply.status = 404;
        reply.body = "{\"error\":\"not found\"}";
    }
    // A hanging reply leaves the socket open and unanswered until the client drops it or the
    // server is destroyed.
    if (!reply.hang)
        respond(socket, reply);
}

void StubModelServer::respond(QTcpSocket *socket, const Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Stub\r\n";
    out += "Content-Type: application/json\r\n";
    if (reply.trickle) {
        // The trickle declares a large length and opens a JSON object, then sends a space every 5
        // ms. The timer is a child of the socket, so it stops when the socket is deleted.
        socket->write(out + "Content-Length: 900000\r\n\r\n{");
        auto *drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        drip->start(5);
        return;
    }
    if (reply.chunked) {
        out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // Bodies are cut into 64 KiB chunks, each prefixed by its size in hex: a 70000-byte body
        // goes out as 10000 (65536) and 1170 (4464), followed by the zero chunk.
        constexpr qsizetype piece = 64 * 1024;
        for (qsizetype at = 0; at < reply.body.size(); at += piece) {
            const QByteArray part = reply.body.mid(at, piece);
            out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        }
        out += "0\r\n\r\n";
        socket->write(out);
        socket->disconnectFromHost();
        return;
    }
    // Plain replies state their exact length and close the connection after writing.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}

QString StubModelServer::schemaName(const Request &request)
{
    // Reads response_format.json_schema.name from the body; a missing level or an unparsable body
    // yields an empty string.
    return QJsonDocument::fromJson(request.body)
        .object()
        .value(QStringLiteral("response_format"))
        .toObject()
        .value(QStringLiteral("json_schema"))
        .toObject()
        .value(QStringLiteral("name"))
        .toString();
}

} // namespace kestova::test
