#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdio>
#include <memory>

namespace kestova::test {

// Some behaviour shows only across processes: a second launch, a signal, a
// restart on other screens. The test program runs itself again as a child
// that runs one test, which does its part only when KESTOVA_CHILD names its
// role (and skips otherwise). The child works in the parent's folders.
inline QString childRole()
{
    return qEnvironmentVariable("KESTOVA_CHILD");
}

inline std::unique_ptr<QProcess> startChild(const QString &test, const QString &role,
                                            const QProcessEnvironment &extra = {},
                                            const QString &workingDir = {})
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTOVA_CHILD"), role);
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!workingDir.isEmpty())
        child->setWorkingDirectory(workingDir);
    child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    return child;
}

// What a child says to its parent: one line on standard output.
inline void announce(const char *line)
{
    std::printf("KESTOVA %s\n", line);
    std::fflush(stdout);
}

// Reads the child's output until it announces `line`; false when it ended
// or `timeoutMs` passed first. Everything read is appended to `seen`.
inline bool awaitAnnouncement(QProcess &child, const char *line, QByteArray &seen, int timeoutMs = 60000)
{
    const QByteArray wanted = QByteArray("KESTOVA ") + line + '\n';
    const QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(wanted)) {
        if (deadline.hasExpired() || child.state() == QProcess::NotRunning)
            return false;
        if (child.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            seen += child.readAllStandardOutput();
    }
    return true;
}

} // namespace kestova::test
