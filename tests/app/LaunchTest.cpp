// The application program itself, launched as a desktop, a bundle or a
// debugger launches it: straight, and through the dynamic loader.
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace kestova::test;

namespace {

// The dynamic loader this test program was started by (the application is
// built alike).
QString dynamicLoader()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if (QFileInfo(path).fileName().startsWith(QLatin1String("ld-linux")))
            return path;
    }
    return {};
}

// The variables of a running process's starting environment.
QStringList startingEnvironment(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList variables;
    for (const QByteArray &entry : file.readAll().split('\0'))
        if (!entry.isEmpty())
            variables.append(QString::fromLocal8Bit(entry));
    variables.sort();
    return variables;
}

} // namespace

// Launched straight or through the loader, the program starts once, as
// itself, with the environment it was given (which is what every program it
// starts inherits); a second launch the same way hands its file over.
TEST(Launch, StartsOnceAsItselfStraightOrThroughTheDynamicLoader)
{
    const QString loader = dynamicLoader();
    ASSERT_FALSE(loader.isEmpty());
    const QString program = QStringLiteral(KESTOVA_APP_BUILD_PATH);
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    for (const bool throughLoader : {false, true}) {
        SCOPED_TRACE(throughLoader ? "through the loader" : "straight");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // What a launch may bring along is the user's; none is set here.
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
        env.remove(QStringLiteral("MALLOC_CONF"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char *folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home.filePath(QString::fromLatin1(folder));
            ASSERT_TRUE(QDir().mkpath(path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(folder), path);
        }
        QStringList given;
        for (const QString &key : env.keys())
            given.append(key + QLatin1Char('=') + env.value(key));
        given.sort();
        const auto launch = [&](const QStringList &arguments) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(env);
            process->setWorkingDirectory(home.path());
            process->setProcessChannelMode(QProcess::MergedChannels);
            if (throughLoader)
                process->start(loader, QStringList{program} + arguments);
            else
                process->start(program, arguments);
            return process;
        };

        const auto first = launch({});
        const QString socket = home.filePath(QStringLiteral("XDG_RUNTIME_DIR/kestova.socket"));
        // Up once it listens for later launches.
        ASSERT_TRUE(spinUntil(
            [&] { return QFileInfo::exists(socket) || first->state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(first->state(), QProcess::Running)
            << "exit code " << first->exitCode() << ": " << first->readAll().toStdString();
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(first->processId())).symLinkTarget(),
                  throughLoader ? QFileInfo(loader).canonicalFilePath()
                                : QFileInfo(program).canonicalFilePath());
        const QStringList started = startingEnvironment(first->processId());
        ASSERT_FALSE(started.isEmpty());
        QStringList differences;
        for (const QString &variable : started)
            if (!given.contains(variable))
                differences.append(QStringLiteral("added ") + variable);
        for (const QString &variable : given)
            if (!started.contains(variable))
                differences.append(QStringLiteral("lost ") + variable);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QStringLiteral("; ")).toStdString();

        const auto second = launch({QStringLiteral("receipt.pdf")});
        ASSERT_TRUE(spinUntil([&] { return second->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAll().toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);

        ::kill(pid_t(first->processId()), SIGTERM);
        ASSERT_TRUE(spinUntil([&] { return first->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first->exitCode(), 0) << first->readAll().toStdString();
    }
}
