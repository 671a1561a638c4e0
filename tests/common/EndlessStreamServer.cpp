/*
 * Runs a loopback HTTP server on a background thread for tests that feed a client a response that
 * never ends. The constructor binds a listening socket and starts the thread in run(), which
 * accepts one connection at a time and hands it to serve(). serve() reads the request headers,
 * sends a status line and then repeats one block of chunks until the client hangs up, the byte
 * limit is reached or the server is stopping. The atomics are shared between the test thread and
 * the server thread: the destructor sets m_stopping and shuts the sockets down so that blocked
 * calls return before it joins. The two free functions read and reset this process's peak resident
 * memory through /proc.
 */
#include "common/EndlessStreamServer.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestova::test {

// The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname() reads
// it back. If any step fails, the constructor returns with m_port still 0 and no thread started,
// so the destructor finds nothing joinable.
EndlessStreamServer::EndlessStreamServer(qsizetype chunkSize, qint64 giveUpAfter, Kind kind)
    : m_chunkSize(chunkSize), m_giveUpAfter(giveUpAfter), m_kind(kind)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(m_listen, 4) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

// The flag is set first so each loop ends once its blocking call fails. The sockets are shut down
// rather than closed so their descriptors stay valid while the thread may still be using them, and
// m_listen is closed only after the join.
EndlessStreamServer::~EndlessStreamServer()
{
    m_stopping = true;
    // Wakes a blocked accept() or send().
    if (m_listen >= 0)
        ::shutdown(m_listen, SHUT_RDWR);
    // m_client is -1 between connections, so a connection is shut down only while serve() may be
    // using it.
    if (const int client = m_client.load(); client >= 0)
        ::shutdown(client, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

QString EndlessStreamServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QByteArray EndlessStreamServer::proxyAddress() const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port);
}

void EndlessStreamServer::run()
{
    while (!m_stopping) {
        // Once the destructor has shut the listening socket down, accept fails and the thread ends
        // here.
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        m_client = fd;
        // The destructor may have read m_client as -1 just before this connection was stored;
        // without this check it would wait on a send() that nothing wakes.
        if (m_stopping)
            ::shutdown(fd, SHUT_RDWR);
        serve(fd);
        m_client = -1;
        ::close(fd);
    }
}

void EndlessStreamServer::serve(int fd)
{
    // The request's headers; a body, if any, stays unread in the kernel.
    QByteArray request;
    char buffer[4096];
    // Reads until the blank line that ends the headers. A peer that closes the connection, an
    // error or a shutdown gives n <= 0 and drops the connection.
    while (!request.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, n);
    }
    const auto sendAll = [fd](const QByteArray &bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE, which
            // would end the test process.
            const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
        }
        return true;
    };
    const bool proxy = m_kind == Kind::proxyHeaders;
    // The proxy reply has no blank line after its status line, so every header line that follows
    // extends a header block that never ends.
    if (!sendAll(proxy ? QByteArray("HTTP/1.1 200 Connection established\r\n")
                       : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n")))
        return;
    // Small chunks go out many to a write, so tiny ones do not take a system
    // call each.
    const QByteArray chunk = proxy ? QByteArray("X-Padding: " + QByteArray(m_chunkSize, 'a') + "\r\n")
                                   : QByteArray(QByteArray::number(m_chunkSize, 16) + "\r\n" +
                                                QByteArray(m_chunkSize, ' ') + "\r\n");
    // For example, chunked with chunkSize 16, a chunk is "10\r\n" plus 16 spaces plus "\r\n",
    // which is 22 bytes, giving 65536 / 22 = 2978 chunks per write. A chunk larger than 64 KiB
    // still gives 1.
    const qsizetype perWrite = qMax<qsizetype>(1, (64 * 1024) / chunk.size());
    const QByteArray block = chunk.repeated(perWrite);
    qint64 sent = 0;
    while (!m_stopping) {
        // The limit is checked only between writes, so a connection can pass giveUpAfter by up to
        // one block's payload before it is dropped.
        if (sent >= m_giveUpAfter) {
            ++m_givenUp;
            return;
        }
        if (!sendAll(block)) {
            ++m_hangUps;
            return;
        }
        // Only chunk payload is counted, not the hex size lines or the "X-Padding: " framing.
        sent += m_chunkSize * perWrite;
        m_sent += m_chunkSize * perWrite;
    }
}

// VmHWM is given in kB. For the line "VmHWM:   1234 kB", the part after the name is trimmed to
// "1234 kB", its first word becomes 1234, and the result is 1234 × 1024. The function returns -1
// if the file cannot be read or has no such line.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// If the file cannot be opened, the peak is left as it was, with no error reported.
void resetPeakResident()
{
    // Writing 5 starts the high-water mark again from the current size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace kestova::test
