#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>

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

// A self-signed certificate for `host` with its key, as a server's TLS
// setup; a client trusts it once it is added to its authorities.
inline QSslConfiguration selfSignedServer(const QByteArray &host)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(host.constData()), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *alternative =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, ("DNS:" + host).constData());
    X509_add_ext(certificate, alternative, -1);
    X509_EXTENSION_free(alternative);
    X509_sign(certificate, key, EVP_sha256());

    const auto pem = [](const auto &write) {
        BIO *bio = BIO_new(BIO_s_mem());
        write(bio);
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray out(data, qsizetype(size));
        BIO_free(bio);
        return out;
    };
    const QByteArray certificatePem = pem([&](BIO *bio) { PEM_write_bio_X509(bio, certificate); });
    const QByteArray keyPem =
        pem([&](BIO *bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(certificate);
    EVP_PKEY_free(key);

    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(QSslCertificate(certificatePem, QSsl::Pem));
    server.setPrivateKey(QSslKey(keyPem, QSsl::Ec, QSsl::Pem));
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return server;
}

// A tiny HTTP/1.1 server on 127.0.0.1 answering GETs from a path table; over
// TLS when given a server setup.
class StubServer : public QObject {
public:
    explicit StubServer(const std::optional<QSslConfiguration> &tls = std::nullopt)
    {
        if (tls) {
            auto *secure = new QSslServer(this);
            secure->setSslConfiguration(*tls);
            m_server = secure;
        } else {
            m_server = new QTcpServer(this);
        }
        m_server->listen(QHostAddress::LocalHost, 0);
        // For TLS, once the handshake is done.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    quint16 port() const { return m_server->serverPort(); }

    void set(const QString &path, const QByteArray &body, int status = 200)
    {
        m_routes[path] = {status, body};
    }
    // Answers `path` without a length and then one byte every few
    // milliseconds, forever: never silent, never done, never over a cap.
    void setTrickle(const QString &path) { m_routes[path] = {200, {}, true}; }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path);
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

    QTcpServer *m_server = nullptr;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_hits;
};

// An HTTP proxy that only opens tunnels: every CONNECT, whatever host it
// names, is joined to `targetPort` on this computer. Keeps each request's
// first line.
class TunnelProxy : public QObject {
public:
    explicit TunnelProxy(quint16 targetPort) : m_target(targetPort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                tunnel(client);
        });
    }
    QByteArray address() const { return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()); }
    QList<QByteArray> requests() const { return m_requests; }

private:
    void tunnel(QTcpSocket *client)
    {
        auto head = std::make_shared<QByteArray>();
        auto *upstream = new QTcpSocket(client);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::connected, client, [client, upstream, head] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            upstream->write(head->mid(head->indexOf("\r\n\r\n") + 4));
        });
        connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, head] {
            if (upstream->state() != QAbstractSocket::UnconnectedState) {
                if (upstream->state() == QAbstractSocket::ConnectedState)
                    upstream->write(client->readAll());
                else
                    head->append(client->readAll());
                return;
            }
            head->append(client->readAll());
            if (!head->contains("\r\n\r\n"))
                return;
            const QByteArray line = head->left(head->indexOf("\r\n"));
            m_requests.append(line);
            if (!line.startsWith("CONNECT ")) {
                client->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
        });
    }

    QTcpServer m_server;
    quint16 m_target;
    QList<QByteArray> m_requests;
};

} // namespace kestova::test
