// Shared main for every test executable: an offscreen QApplication and
// private user folders, so tests never touch the real home directory and
// parallel test processes never share files.
#include "LinkedNetworkModule.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    if (!home.isValid())
        return EXIT_FAILURE;
    // A child process that a test starts (tests/app/ChildProcess.h) works in
    // its parent's folders, so the parent sees what it wrote.
    const QByteArray inherited = qgetenv("KESTOVA_TEST_HOME");
    const bool child = !qEnvironmentVariableIsEmpty("KESTOVA_CHILD") && !inherited.isEmpty();
    const QByteArray root = child ? inherited : home.path().toUtf8();
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("KESTOVA_TEST_HOME", root);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestova"));

    // The network module's code is linked in: the tests reach it through the
    // loader as the program does, without its file.
    kestova::test::provideLinkedNetworkModule();

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
