// The application program itself, launched as a desktop, a bundle or a
// debugger launches it: straight, and through the dynamic loader.
#include "kestova/ocr/ReaderProcess.h"
#include "nelka/NelkaResources.h"

#include "ChildProcess.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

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
        // Files the program makes are the user's alone whatever the umask.
        const mode_t umask = ::umask(0);
        const auto restoreUmask = qScopeGuard([umask] { ::umask(umask); });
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
        // The application's folders are the user's alone: made so, and made
        // so when an earlier version left them open to everyone.
        const QString data = home.filePath(QStringLiteral("XDG_DATA_HOME/Kestova"));
        const QString config = home.filePath(QStringLiteral("XDG_CONFIG_HOME/Kestova"));
        const QString settings = config + QStringLiteral("/Kestova.conf");
        if (!throughLoader) {
            ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(config));
            QFile earlier(settings);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("[General]\nlastSection=overview\n");
            earlier.close();
            const std::pair<QString, mode_t> wide[] = {{data, 0755}, {config, 0755}, {settings, 0644}};
            for (const auto &[path, mode] : wide)
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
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
        // The first copy answered: it is past its start.
        EXPECT_EQ(fileMode(data), 0700);
        EXPECT_EQ(fileMode(data + QStringLiteral("/.instance.lock")), 0600);
        EXPECT_EQ(fileMode(config), 0700);
        EXPECT_EQ(fileMode(settings), 0600);
        // Where Qt's file panels keep the folders last opened in them.
        EXPECT_EQ(fileMode(home.filePath(QStringLiteral("XDG_CONFIG_HOME/QtProject.conf"))), 0600);

        ::kill(pid_t(first->processId()), SIGTERM);
        ASSERT_TRUE(spinUntil([&] { return first->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first->exitCode(), 0) << first->readAll().toStdString();
    }
}

// A folder the application cannot write is no copy already running: the
// launch ends at once with the folder and the system's reason (a box nobody
// can close would keep it waiting forever without a screen).
TEST(Launch, AFolderThatCannotBeWrittenEndsTheLaunchWithTheReason)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A file where the data folder would be made.
    QFile blocker(home.filePath(QStringLiteral("share")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(folder));
        ASSERT_TRUE(QDir().mkpath(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(folder), path);
    }
    QProcess launch;
    launch.setProcessEnvironment(env);
    launch.setProcessChannelMode(QProcess::MergedChannels);
    launch.start(QStringLiteral(KESTOVA_APP_BUILD_PATH), {});
    ASSERT_TRUE(spinUntil([&] { return launch.state() == QProcess::NotRunning; }, 60000))
        << "still waiting; said: " << launch.readAll().toStdString();
    const QString said = QString::fromLocal8Bit(launch.readAll());
    EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launch.exitCode(), 1);
    EXPECT_TRUE(said.contains(QStringLiteral("cannot write to its folder ") +
                              home.filePath(QStringLiteral("share/Kestova"))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("already running"))) << said.toStdString();
}

// Run by the next test in a program of its own: says which reader worker and
// which shipped resources this program would use.
TEST(Child, ReportsItsReaderWorkerAndResources)
{
    if (childRole() != QLatin1String("reader-worker"))
        GTEST_SKIP() << "runs as a child process";
    std::printf("KESTOVA worker %s\n", qPrintable(kestova::ReaderProcess::executable()));
    std::printf("KESTOVA resources %s\n", qPrintable(nelka::NelkaResources::searchDirectories().value(0)));
    std::fflush(stdout);
}

// However the program is started, straight or through the dynamic loader
// (whose own folder /proc/self/exe and the application's directory then
// name), its reader worker is the one beside its own file, or in its
// installed place; so are the learned parser's resources.
TEST(Launch, FindsItsReaderWorkerFromItsOwnFileStraightOrThroughTheDynamicLoader)
{
    const QString loader = dynamicLoader();
    ASSERT_FALSE(loader.isEmpty());
    // This test program stands in for the application: hard-linked into a
    // layout of its own (same file system as the build), with a worker.
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir root(QFileInfo(self).absolutePath() + QStringLiteral("/launch-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const auto place = [&](const QString &program, const QString &worker) {
        const QString programPath = root.filePath(program);
        const QString workerPath = root.filePath(worker);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(programPath).absolutePath()));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(workerPath).absolutePath()));
        if (::link(QFile::encodeName(self).constData(), QFile::encodeName(programPath).constData()) != 0) {
            EXPECT_TRUE(QFile::copy(self, programPath));
        }
        QFile stub(workerPath);
        EXPECT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\nexit 1\n");
        stub.close();
        EXPECT_TRUE(
            QFile::setPermissions(workerPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return std::pair{programPath, workerPath};
    };
    const struct {
        const char *name;
        QString program;
        QString worker;
    } layouts[] = {
        {"beside it, as in a build", QStringLiteral("build/kestova"), QStringLiteral("build/kestova-reader")},
        {"installed", QStringLiteral("usr/bin/kestova"),
         QStringLiteral("usr/libexec/kestova/kestova-reader")},
    };
    for (const auto &layout : layouts) {
        const auto [program, worker] = place(layout.program, layout.worker);
        for (const bool throughLoader : {false, true}) {
            SCOPED_TRACE(std::string(layout.name) + (throughLoader ? ", through the loader" : ", straight"));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("KESTOVA_READER"));
            env.insert(QStringLiteral("KESTOVA_CHILD"), QStringLiteral("reader-worker"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QStringList arguments{
                QStringLiteral("--gtest_filter=Child.ReportsItsReaderWorkerAndResources")};
            if (throughLoader)
                child.start(loader, QStringList{program} + arguments);
            else
                child.start(program, arguments);
            ASSERT_TRUE(child.waitForFinished(120000));
            const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
            EXPECT_TRUE(said.contains(QStringLiteral("KESTOVA worker ") + worker + QLatin1Char('\n')))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("KESTOVA resources ") +
                                      QFileInfo(program).absolutePath() + QLatin1Char('/') +
                                      nelka::NelkaResources::bundleName + QLatin1Char('\n')))
                << said.toStdString();
        }
    }
}
