/*
 * Supplies test folders, file modes, waiting on the event loop, and a lock shared across
 * processes. SecretServiceLock holds an exclusive flock on a file in the runtime folder for its
 * whole lifetime, so the processes that construct it run their guarded sections one at a time.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace kestova::test {

QString testHome()
{
    return qEnvironmentVariable("KESTOVA_TEST_HOME");
}

QString sharedDir()
{
    // Both folders come from compile definitions fixed at build time.
    return QStringLiteral(KESTOVA_SHARED_DIR);
}

QString sourceDir()
{
    return QStringLiteral(KESTOVA_SOURCE_DIR);
}

int fileMode(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Only the permission, setuid, setgid and sticky bits are kept; the file type bits are masked
    // off.
    return int(st.st_mode & 07777);
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Each pass handles events for up to 10 ms, and the short sleep keeps the loop from
        // spinning when nothing is pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

SecretServiceLock::SecretServiceLock()
{
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath());
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/kestova-secret-service.lock"));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // flock blocks until the other holder releases the lock. If the file cannot be opened, no lock
    // is taken.
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX);
}

SecretServiceLock::~SecretServiceLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

} // namespace kestova::test
