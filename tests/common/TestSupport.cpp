#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace kestova::test {

QString testHome()
{
    return qEnvironmentVariable("KESTOVA_TEST_HOME");
}

QString sharedDir()
{
#ifdef KESTOVA_SHARED_DIR
    return QStringLiteral(KESTOVA_SHARED_DIR);
#else
    return QString();
#endif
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

} // namespace kestova::test
