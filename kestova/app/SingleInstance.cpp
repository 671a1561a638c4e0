#include "kestova/app/SingleInstance.h"

#include "nelka/PrivateFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace kestova {

namespace {

const QByteArray okReply = QByteArrayLiteral("ok\n");
// How long the primary waits for a connected launch to finish its message.
constexpr int readTimeoutMs = 3000;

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

SingleInstance::SingleInstance(Paths paths, QObject *parent) : QObject(parent), m_paths(std::move(paths)) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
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
    m_lock = std::make_unique<QLockFile>(m_paths.lockFile);
    // Held for the whole run: never taken as stale by age, only when its
    // process has gone.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(patience);
    // Only a lock that a running copy holds means another copy: a lock that
    // could not be made or written, or one left by a copy that has gone and
    // cannot be cleared, means the folder cannot be written.
    bool another = false;
    while (!m_lock->tryLock(0) && m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (m_lock->getLockInfo(&pid, &host, &application)) {
            another = heldByRunningCopy(pid, host);
            break;
        }
        const LeftLock left = clearUnreadableLock();
        if (left == LeftLock::cleared)
            continue;
        if (left == LeftLock::held || left == LeftLock::failed) {
            another = left == LeftLock::held;
            break;
        }
        // Just made by a launch that may not hold it yet.
        if (deadline.hasExpired()) {
            m_lock.reset();
            return Role::Unreachable;
        }
        QThread::msleep(50);
    }
    if (m_lock->isLocked()) {
        nelka::PrivateFiles::tighten(m_paths.lockFile);
        if (listen())
            return Role::Primary;
        // Without a socket a later launch cannot hand over, but this one
        // still owns the ledger.
        qWarning("Kestova: cannot listen on %s", qPrintable(m_paths.socket));
        return Role::Primary;
    }
    m_lock.reset();
    if (!another) {
        fail(folder, writeProblem(folder));
        return Role::Unavailable;
    }
    return handOver(files, patience) ? Role::HandedOver : Role::Unreachable;
}

bool SingleInstance::heldByRunningCopy(qint64 pid, const QString &host)
{
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

SingleInstance::LeftLock SingleInstance::clearUnreadableLock() const
{
    // A running copy holds its lock file locked from the moment it made it
    // until it ends, and the system lets go of that when the process goes,
    // however it goes. An empty or garbled file nobody holds was left by a
    // start that was killed before it had written it (a full disk's file
    // size limit does that), or by a power cut that kept the name and lost
    // the bytes.
    const QByteArray path = QFile::encodeName(m_paths.lockFile);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? LeftLock::cleared : LeftLock::held;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? LeftLock::held : LeftLock::failed;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0)
        return LeftLock::failed;
    // A launch makes the file and locks it a moment later: one this new may
    // be on its way to being held.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ageMs = (qint64(now.tv_sec) - qint64(opened.st_mtim.tv_sec)) * 1000 +
                         (qint64(now.tv_nsec) - qint64(opened.st_mtim.tv_nsec)) / 1000000;
    if (std::abs(ageMs) < leftLockAgeMs)
        return LeftLock::young;
    // Removed only while it is the file we looked at and we hold it, so a
    // launch that cleared it first and made its own keeps its own.
    if (::stat(path.constData(), &named) != 0)
        return errno == ENOENT ? LeftLock::cleared : LeftLock::failed;
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return LeftLock::young;
    return ::unlink(path.constData()) == 0 ? LeftLock::cleared : LeftLock::failed;
}

void SingleInstance::fail(const QString &folder, const QString &reason)
{
    m_problem = QStringLiteral("Kestova cannot start because it cannot write to its folder %1: %2.")
                    .arg(QDir::toNativeSeparators(folder), reason);
}

QString SingleInstance::writeProblem(const QString &folder)
{
    // The lock says only that it failed. Making and writing a file of our
    // own in the same folder gives the system's reason.
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.instance.probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // As much as a lock holds, then to the disk: a full disk may take the
    // bytes and refuse them only there.
    const char bytes[256] = {};
    int error = 0;
    const ssize_t written = ::write(fd, bytes, sizeof bytes);
    if (written != ssize_t(sizeof bytes))
        error = written < 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                      : QStringLiteral("the lock file could not be made");
}

bool SingleInstance::listen()
{
    QDir().mkpath(QFileInfo(m_paths.socket).absolutePath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours: a socket file still there was left by a copy that
    // did not end cleanly.
    QLocalServer::removeServer(m_paths.socket);
    if (!m_server->listen(m_paths.socket))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::serve()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A launch that connects and says nothing is dropped.
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
        timeout->start(readTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxMessageBytes)
                    socket->abort();
                return;
            }
            const QStringList files = decode(socket->readLine(maxMessageBytes));
            socket->write(okReply);
            socket->disconnectFromServer();
            emit activated(files);
        });
    }
}

bool SingleInstance::handOver(const QStringList &files, std::chrono::milliseconds patience)
{
    const QByteArray message = encode(files);
    if (message.size() > maxMessageBytes)
        return false;
    const QDeadlineTimer deadline(patience);
    // The running copy may still be starting up: try again until it listens.
    do {
        QLocalSocket socket;
        socket.connectToServer(m_paths.socket);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(message);
            if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                    return false;
            }
            return socket.readLine(okReply.size() + 1) == okReply;
        }
        if (!deadline.hasExpired())
            QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace kestova
