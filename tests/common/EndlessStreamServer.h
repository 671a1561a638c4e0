#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace kestova::test {

// A hostile HTTP server on 127.0.0.1: it answers every request with a
// chunked body that never ends, at the chunk size the test picks. It runs on
// a thread of its own with blocking writes, so it never buffers more than
// the kernel does and keeps pace with whatever the client reads. It gives up
// after `giveUpAfter` bytes, so a client that keeps reading cannot hold a
// test forever.
//
// As a proxy, it answers a tunnel request with "200 Connection established"
// and then header lines of `chunkSize` bytes that never end.
class EndlessStreamServer {
public:
    enum class Kind { chunkedBody, proxyHeaders };
    explicit EndlessStreamServer(qsizetype chunkSize, qint64 giveUpAfter = qint64(512) << 20,
                                 Kind kind = Kind::chunkedBody);
    ~EndlessStreamServer();
    EndlessStreamServer(const EndlessStreamServer &) = delete;
    EndlessStreamServer &operator=(const EndlessStreamServer &) = delete;

    QString url(const QString &path = QString()) const;
    // The address as a proxy setting ("http://127.0.0.1:port").
    QByteArray proxyAddress() const;
    // Body (or header line) bytes written so far, over every connection.
    qint64 bytesSent() const { return m_sent.load(); }
    // Connections the client closed while the body was still coming.
    int hangUps() const { return m_hangUps.load(); }
    // Connections where the server ran out of patience first.
    int givenUp() const { return m_givenUp.load(); }

private:
    void run();
    void serve(int fd);

    const qsizetype m_chunkSize;
    const qint64 m_giveUpAfter;
    const Kind m_kind;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_client{-1};
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_hangUps{0};
    std::atomic<int> m_givenUp{0};
    std::thread m_thread;
};

// The peak resident memory of this process, in bytes, since the last reset.
qint64 peakResidentBytes();
// Starts a new peak from the memory in use now.
void resetPeakResident();

} // namespace kestova::test
