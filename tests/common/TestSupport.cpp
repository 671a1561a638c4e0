#include "TestSupport.h"

#include "kestova/modules/network/NetworkEntries.h"
#include "kestova/services/ModuleLoader.h"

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
    return int(st.st_mode & 07777);
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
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

namespace {

void provideNetworkModule(void *openConnection, void *systemProxy, void *openMonitor)
{
    const QString network = QLatin1String(networkModuleName);
    ModuleLoader::provide(network, openNetworkConnectionSymbol, openConnection);
    ModuleLoader::provide(network, systemProxySymbol, systemProxy);
    ModuleLoader::provide(network, openNetworkMonitorSymbol, openMonitor);
}

} // namespace

void provideLinkedNetworkModule()
{
    provideNetworkModule(reinterpret_cast<void *>(&kestova_open_network_connection),
                         reinterpret_cast<void *>(&kestova_system_proxy),
                         reinterpret_cast<void *>(&kestova_open_network_monitor));
}

NetworkModuleSwap::NetworkModuleSwap(void *openConnection, void *systemProxy, void *openMonitor)
{
    provideNetworkModule(openConnection, systemProxy, openMonitor);
}

NetworkModuleSwap::~NetworkModuleSwap()
{
    provideLinkedNetworkModule();
}

} // namespace kestova::test
