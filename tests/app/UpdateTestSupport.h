#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>

#include <memory>

namespace kestova::test {

// An Ed25519 key pair made for one test; the application itself never signs.
class SigningKey {
public:
    SigningKey()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t len = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &len);
        return raw;
    }
    QString publicKeySetting() const { return QString::fromLatin1(publicKey().toBase64()); }

    QByteArray sign(const QByteArray &message) const
    {
        QByteArray sig(64, '\0');
        size_t len = 64;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    EVP_PKEY *m_key = nullptr;
};

inline QByteArray itemJson(const QString &version, const QString &url, const QByteArray &package)
{
    QJsonObject o;
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("url"), url);
    o.insert(QStringLiteral("sha256"),
             QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()));
    o.insert(QStringLiteral("length"), double(package.size()));
    o.insert(QStringLiteral("notes"), QStringLiteral("Faster month switching."));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline QByteArray envelope(const QByteArray &item, const QByteArray &signature)
{
    QJsonObject o;
    o.insert(QStringLiteral("item"), QString::fromLatin1(item.toBase64()));
    o.insert(QStringLiteral("signature"), QString::fromLatin1(signature.toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline QByteArray signedFeed(const SigningKey &key, const QByteArray &item)
{
    return envelope(item, key.sign(item));
}

// A tiny HTTP/1.1 server on 127.0.0.1 answering GETs from a path table.
class StubServer : public QObject {
public:
    StubServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    void set(const QString &path, const QByteArray &body, int status = 200)
    {
        m_routes[path] = {status, body};
    }
    // Answers `path` without a length and then one byte every few
    // milliseconds, forever: never silent, never done, never over a cap.
    void setTrickle(const QString &path) { m_routes[path] = {200, {}, true}; }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int hits(const QString &path) const { return m_hits.value(path); }

private:
    struct Route {
        int status = 200;
        QByteArray body;
        bool trickle = false;
    };

    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> parts = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
            ++m_hits[path];
            const Route route = m_routes.value(path, Route{404, QByteArray("not found")});
            QByteArray response = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
            if (route.trickle) {
                socket->write(response + "Connection: close\r\n\r\n");
                auto *drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
                drip->start(5);
                return;
            }
            response += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
            response += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
            response += route.body;
            socket->write(response);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_hits;
};

} // namespace kestova::test
