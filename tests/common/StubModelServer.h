#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace kestova::test {

// A model server stand-in on 127.0.0.1 that answers each request from a
// handler the test sets: canned answers, no answer at all (a slow model),
// broken or oversized ones. Every request it received is kept.
class StubModelServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        bool hang = false;    // keep the connection open and never answer
        bool chunked = false; // send the body in chunks, without a length
        bool trickle = false; // send the headers, then one byte of body every few ms, forever
    };
    using Handler = std::function<Reply(const Request &)>;

    StubModelServer();
    ~StubModelServer() override;

    QString url() const;
    // Answers /v1/models with `models` and chat requests with `handler`.
    void setModels(const QStringList &models) { m_models = models; }
    void setChatHandler(Handler handler) { m_chat = std::move(handler); }
    void setModelsStatus(int status) { m_modelsStatus = status; }
    void setModelsHang(bool hang) { m_modelsHang = hang; }

    QList<Request> requests() const { return m_requests; }
    QList<Request> chatRequests() const;
    int openConnections() const;

    // A chat completion whose message content is `content`.
    static QByteArray completion(const QByteArray &content);
    // The name of the record shape a chat request asks for; empty for none.
    static QString schemaName(const Request &request);
    static Reply answer(const QByteArray &content) { return {200, completion(content), false}; }
    static Reply slow() { return {200, {}, true}; }

private:
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Reply &reply);

    QTcpServer m_server;
    QStringList m_models{QStringLiteral("test-model")};
    int m_modelsStatus = 200;
    bool m_modelsHang = false;
    Handler m_chat;
    QList<Request> m_requests;
};

} // namespace kestova::test
