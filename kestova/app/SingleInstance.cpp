#include "kestova/app/SingleInstance.h"

#include "nelka/PrivateFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestova {

namespace {

const QByteArray okReply = QByteArrayLiteral("ok\n");
// How long the primary waits for a connected launch to finish its message.
constexpr int readTimeoutMs = 3000;
// How long a launch waits for a socket to take its connection: one that
// ended refuses at once, a running copy takes it at once unless swamped.
constexpr int probeTimeoutMs = 1000;

QByteArray encode(const QStringList &files)
{
    QJsonObject message{{QStringLiteral("files"), QJsonArray::fromStringList(files)}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

// The files of a hand-over message; only absolute paths count.
QStringList decode(const QByteArray &line)
{
    QStringList files;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    const QJsonArray list = doc.object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue &value : list) {
        const QString path = value.toString();
        if (!path.isEmpty() && QDir::isAbsolutePath(path) && files.size() < SingleInstance::maxFiles)
            files.append(QDir::cleanPath(path));
    }
    return files;
}

// The address of the socket at `path`, or the words why there can be none.
struct SocketAddress {
    sockaddr_un address{};
    QString problem;
};

SocketAddress socketAddressOf(const QString &path)
{
    SocketAddress result;
    result.address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The system keeps a socket's path in a fixed field, its end included.
    if (size_t(encoded.size()) + 1 > sizeof(result.address.sun_path)) {
        result.problem =
            QStringLiteral("Kestova cannot use its socket %1: the path is %2 bytes long, and the "
                           "system allows at most %3 for a socket. Set a shorter runtime folder "
                           "(XDG_RUNTIME_DIR).")
                .arg(QDir::toNativeSeparators(path))
                .arg(encoded.size())
                .arg(sizeof(result.address.sun_path) - 1);
        return result;
    }
    std::memcpy(result.address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
    return result;
}

enum class Reached {
    // The socket took the connection.
    connected,
    // Nobody listens there (refused, no socket, not a socket).
    nobody,
    // Someone listens but has not taken the connection yet.
    busy,
};

// One attempt to connect, without waiting: the connected socket in `fd`.
Reached connectOnce(const sockaddr_un &address, int &fd)
{
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Reached::nobody;
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Reached::connected;
    // A full queue of connections: a copy too busy to take one now.
    const bool busy = errno == EAGAIN;
    ::close(fd);
    fd = -1;
    return busy ? Reached::busy : Reached::nobody;
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, std::numeric_limits<int>::max()));
}

// Waits until `fd` is ready for `events`, at most until `deadline`.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Sends the whole message and reads the answer's first line on a connected
// socket; whether the answer is the running copy's "ok".
bool exchangeHandOver(int fd, const QByteArray &message, const QDeadlineTimer &deadline)
{
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        char chunk[64];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            answer.append(chunk, n);
            // Nothing longer is an answer.
            if (answer.size() > okReply.size() + 64)
                return false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLIN, deadline))
            continue;
        return false;
    }
    return answer.left(answer.indexOf('\n') + 1) == okReply;
}

// One launch's hand-over as the running copy reads it: a line, answered
// "ok". Ends with the line, with the launch's silence or leaving, or with
// the running copy; its socket is closed then.
class HandOverReader final : public QObject {
public:
    HandOverReader(int fd, QObject *parent, std::function<void(const QStringList &)> received)
        : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read), m_received(std::move(received))
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &HandOverReader::readable);
        // A launch that connects and says nothing is dropped.
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, &HandOverReader::end);
        m_timeout.start(readTimeoutMs);
    }

    ~HandOverReader() override { close(); }

private:
    void readable()
    {
        while (m_fd >= 0) {
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            if (n <= 0) {
                end();
                return;
            }
            m_buffer.append(chunk, n);
            const qsizetype lineEnd = m_buffer.indexOf('\n');
            if (lineEnd >= 0) {
                const QStringList files =
                    decode(m_buffer.left(std::min<qsizetype>(lineEnd + 1, SingleInstance::maxMessageBytes)));
                ::send(m_fd, okReply.constData(), size_t(okReply.size()), MSG_NOSIGNAL);
                end();
                m_received(files);
                return;
            }
            if (m_buffer.size() > SingleInstance::maxMessageBytes) {
                end();
                return;
            }
        }
    }

    // The launch sees the end at once, not when this object goes.
    void end()
    {
        m_timeout.stop();
        close();
        deleteLater();
    }

    void close()
    {
        m_notifier.setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    QSocketNotifier m_notifier;
    QTimer m_timeout;
    QByteArray m_buffer;
    std::function<void(const QStringList &)> m_received;
};

// What stands where a file was expected, for a message.
QString kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

} // namespace

SingleInstance::Paths SingleInstance::defaultPaths()
{
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kestova");
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = data;
    return {data + QStringLiteral("/.instance.lock"), runtime + QStringLiteral("/kestova.socket")};
}

SingleInstance::SingleInstance(Paths paths, QObject *parent, Clock *clock)
    : QObject(parent), m_paths(std::move(paths)), m_clock(clock ? clock : &Clock::shared())
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
    releaseLock();
}

QStringList SingleInstance::filesFromArguments(const QStringList &arguments, const QString &workingDir)
{
    QStringList files;
    const QDir base(workingDir);
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        files.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }
    return files;
}

SingleInstance::Role SingleInstance::start(const QStringList &files, std::chrono::milliseconds patience)
{
    const QString folder = QFileInfo(m_paths.lockFile).absolutePath();
    if (const QString reason = nelka::PrivateFiles::makeFolder(folder); !reason.isEmpty()) {
        fail(folder, reason);
        return Role::Unavailable;
    }
    switch (takeLock(folder)) {
    case Taken::mine:
        break;
    case Taken::held:
        return handOver(files, patience) ? Role::HandedOver : Role::Unreachable;
    case Taken::failed:
        return Role::Unavailable;
    }
    // A free lock with an answering socket: the copy that listens lost its
    // lock with its folder (moved or removed while it ran) and has not taken
    // it again yet. It runs the application; this launch lets go and hands
    // over, never replacing its socket.
    if (socketAnswers()) {
        releaseLock();
        return handOver(files, patience) ? Role::HandedOver : Role::Unreachable;
    }
    if (!listen()) {
        // Without a socket a later launch cannot hand over, but this one
        // still owns the ledger.
        qWarning("Kestova: cannot listen on %s: %s", qPrintable(m_paths.socket), qPrintable(m_problem));
    }
    watchLock();
    return Role::Primary;
}

SingleInstance::Taken SingleInstance::takeLock(const QString &folder)
{
    int fd = -1;
    const Taken taken = lockFile(folder, fd);
    if (taken != Taken::mine)
        return taken;
    m_lockFd = fd;
    return recordHolder(folder) ? Taken::mine : Taken::failed;
}

SingleInstance::Taken SingleInstance::lockFile(const QString &folder, int &lockFd)
{
    const QByteArray path = QFile::encodeName(m_paths.lockFile);
    const auto notAFile = [this](mode_t mode) {
        m_problem = QStringLiteral("Kestova cannot start because its lock file %1 is %2, not a file. Remove "
                                   "it and start Kestova again.")
                        .arg(QDir::toNativeSeparators(m_paths.lockFile), kindOfFile(mode));
        return Taken::failed;
    };
    // A second name of another file: writing the lock would truncate and
    // overwrite that file and take its access from others.
    const auto sharedFile = [this](nlink_t names) {
        m_problem = QStringLiteral("Kestova cannot start because its lock file %1 is a hard link to another "
                                   "file (it has %2 names), not a file of its own. Remove it and start "
                                   "Kestova again.")
                        .arg(QDir::toNativeSeparators(m_paths.lockFile))
                        .arg(qulonglong(names));
        return Taken::failed;
    };
    // A launch that gives up its lock on a full disk removes the file; one
    // that opened it meanwhile finds another name there and tries again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Never through a link, never waiting on a pipe, never read.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            struct stat there {};
            if (::lstat(path.constData(), &there) == 0 && !S_ISREG(there.st_mode))
                return notAFile(there.st_mode);
            fail(folder, QString::fromLocal8Bit(std::strerror(error)));
            return Taken::failed;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            const int error = errno;
            ::close(fd);
            if (opened.st_mode != 0)
                return notAFile(opened.st_mode);
            fail(folder, QString::fromLocal8Bit(std::strerror(error)));
            return Taken::failed;
        }
        if (opened.st_nlink > 1) {
            ::close(fd);
            return sharedFile(opened.st_nlink);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Taken::held;
            fail(folder, QString::fromLocal8Bit(std::strerror(error)));
            return Taken::failed;
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || named.st_dev != opened.st_dev ||
            named.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        // Linked elsewhere while this launch opened it.
        if (named.st_nlink > 1) {
            ::close(fd);
            return sharedFile(named.st_nlink);
        }
        // Left readable by others by an earlier version.
        if ((opened.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::fchmod(fd, S_IRUSR | S_IWUSR);
        lockFd = fd;
        return Taken::mine;
    }
    fail(folder, QStringLiteral("its lock file kept being replaced"));
    return Taken::failed;
}

bool SingleInstance::recordHolder(const QString &folder)
{
    // The ledger is written beside the lock: a folder that takes no new file
    // (read-only, or full) would fail every save, so the run stops here.
    int error = ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? 0 : errno;
    if (error == 0) {
        error = writeHolder(m_lockFd);
        if (error != 0) {
            // Removed while held, so no launch takes a file this one could
            // not write.
            ::unlink(QFile::encodeName(m_paths.lockFile).constData());
        }
    }
    if (error == 0)
        return true;
    releaseLock();
    fail(folder, QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

int SingleInstance::writeHolder(int fd)
{
    // Who holds it, for a person who looks; no launch reads it.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                              QCoreApplication::applicationName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0)
        return errno;
    const ssize_t written = ::pwrite(fd, holder.constData(), size_t(holder.size()), 0);
    if (written != ssize_t(holder.size()))
        return written < 0 ? errno : ENOSPC;
    return 0;
}

bool SingleInstance::lockNameMoved() const
{
    struct stat held {};
    struct stat named {};
    if (::fstat(m_lockFd, &held) != 0)
        return false;
    return ::lstat(QFile::encodeName(m_paths.lockFile).constData(), &named) != 0 ||
           named.st_dev != held.st_dev || named.st_ino != held.st_ino;
}

void SingleInstance::keepLock()
{
    m_retake.cancel();
    m_retake = {};
    if (m_lockFd < 0)
        return;
    if (lockNameMoved()) {
        const QString folder = QFileInfo(m_paths.lockFile).absolutePath();
        // The problem words are for a launch that fails; a retake that does
        // not succeed now tries again at the next change or hand-over.
        const QString problem = m_problem;
        int fd = -1;
        if (nelka::PrivateFiles::makeFolder(folder).isEmpty() && lockFile(folder, fd) == Taken::mine) {
            // The file that went is let go only once the new one is held.
            ::close(m_lockFd);
            m_lockFd = fd;
            writeHolder(m_lockFd);
            // A folder that was renamed is still watched under its old name:
            // the folder there now is watched in its place.
            if (m_watcher)
                m_watcher->removePath(folder);
        }
        m_problem = problem;
        // Held by another for now (a launch about to hand over, or a copy
        // elsewhere): tried again in a moment.
        if (lockNameMoved())
            m_retake = m_clock->after(retakeDelay, this, [this] { keepLock(); });
    }
    watchLock();
}

void SingleInstance::watchLock()
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::lockFolderChanged);
    }
    // The folder tells of its lock's removal and of its own; its parent of
    // the folder's being renamed, which the folder's own watch does not. A
    // folder that went is dropped from the watch; the one made again is
    // watched from here on.
    const QFileInfo folder(QFileInfo(m_paths.lockFile).absolutePath());
    for (const QString &path : {folder.absoluteFilePath(), folder.absolutePath()}) {
        if (!m_watcher->directories().contains(path) && QFileInfo(path).isDir())
            m_watcher->addPath(path);
    }
}

void SingleInstance::lockFolderChanged()
{
    // Most changes are the ledger's own saves beside the lock.
    if (m_lockFd < 0 || m_retake.isActive() || !lockNameMoved())
        return;
    m_retake = m_clock->after(retakeDelay, this, [this] { keepLock(); });
}

void SingleInstance::releaseLock()
{
    // Closing lets go of the lock. The file stays: removing it could remove
    // the one a launch starting now has just made and locked.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

void SingleInstance::fail(const QString &folder, const QString &reason)
{
    m_problem = QStringLiteral("Kestova cannot start because it cannot write to its folder %1: %2.")
                    .arg(QDir::toNativeSeparators(folder), reason);
}

bool SingleInstance::listen()
{
    nelka::PrivateFiles::makeFolder(QFileInfo(m_paths.socket).absolutePath());
    const SocketAddress address = socketAddressOf(m_paths.socket);
    if (!address.problem.isEmpty()) {
        m_problem = address.problem;
        return false;
    }
    const QByteArray path = QFile::encodeName(m_paths.socket);
    const auto failed = [this](const char *step) {
        m_problem = QStringLiteral("%1 failed: %2")
                        .arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return failed("socket");
    // The lock is ours and nothing answers there (start() asked): a socket
    // file still there was left by a copy that did not end cleanly.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address.address), sizeof address.address) != 0) {
        failed("bind");
        ::close(fd);
        return false;
    }
    // Only the user's, before anyone can connect: nobody can until it listens.
    struct stat made {};
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::lstat(path.constData(), &made) != 0 ||
        ::listen(fd, 50) != 0) {
        failed("listen");
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    m_listenFd = fd;
    m_socketDevice = quint64(made.st_dev);
    m_socketInode = quint64(made.st_ino);
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::stopListening()
{
    if (m_listenFd < 0)
        return;
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    // Only the file this copy made: another in its place is not ours.
    const QByteArray path = QFile::encodeName(m_paths.socket);
    struct stat there {};
    if (::lstat(path.constData(), &there) == 0 && quint64(there.st_dev) == m_socketDevice &&
        quint64(there.st_ino) == m_socketInode)
        ::unlink(path.constData());
}

bool SingleInstance::socketAnswers() const
{
    const SocketAddress address = socketAddressOf(m_paths.socket);
    if (!address.problem.isEmpty())
        return false;
    const QDeadlineTimer deadline(probeTimeoutMs);
    for (;;) {
        int fd = -1;
        switch (connectOnce(address.address, fd)) {
        case Reached::connected:
            ::close(fd);
            return true;
        case Reached::nobody:
            // Refused, or no socket there: nobody listens.
            return false;
        case Reached::busy:
            break;
        }
        // Only a copy too busy to take the connection in time runs out of
        // it, and it runs all the same.
        if (deadline.hasExpired())
            return true;
        QThread::msleep(10);
    }
}

void SingleInstance::serve()
{
    // A launch reaches this copy when its lock looks free to the launch, or
    // to be told of files: either way the lock is checked now.
    keepLock();
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        new HandOverReader(fd, this, [this](const QStringList &files) { emit activated(files); });
    }
}

bool SingleInstance::handOver(const QStringList &files, std::chrono::milliseconds patience)
{
    const QByteArray message = encode(files);
    if (message.size() > maxMessageBytes)
        return false;
    const SocketAddress address = socketAddressOf(m_paths.socket);
    if (!address.problem.isEmpty()) {
        m_problem = address.problem;
        return false;
    }
    const QDeadlineTimer deadline(patience);
    // The running copy may still be starting up: try again until it listens.
    do {
        int fd = -1;
        if (connectOnce(address.address, fd) == Reached::connected) {
            const bool taken = exchangeHandOver(fd, message, deadline);
            ::close(fd);
            return taken;
        }
        if (!deadline.hasExpired())
            QThread::msleep(std::min<qint64>(50, deadline.remainingTime()));
    } while (!deadline.hasExpired());
    return false;
}

} // namespace kestova
