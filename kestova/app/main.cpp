#include "kestova/app/KestovaApp.h"
#include "kestova/app/SingleInstance.h"
#include "kestova/app/TerminationSignals.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/services/FirstFrameGate.h"
#include "kestova/services/ProcessHardening.h"

#include "nelka/PrivateFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

#include <cstdio>

namespace {

// A message that ends the launch: on standard error always, and in a box
// where someone can see and close it (never on a platform without a screen,
// where the box would wait forever).
void tellBeforeEnding(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::warning(nullptr, QStringLiteral("Kestova"), text);
}

// A settings file made 0600 before its first write, since each write keeps
// the mode of the file it replaces; one already there loses the access of
// others.
void makeSettingsFilePrivate(const QString &path)
{
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
    nelka::PrivateFiles::tighten(path);
}

// The settings hold the user's choices (the sync folder among them): their
// folder and file are the user's alone. So is the file where Qt's file
// panels keep the folders last opened in them (the receipts' among them),
// shared by the user's Qt programs beside our folder, which Qt would make
// with the umask's mode.
void makeSettingsPrivate()
{
    const QString path = QSettings().fileName();
    if (!nelka::PrivateFiles::makeFolder(QFileInfo(path).absolutePath()).isEmpty())
        return;
    makeSettingsFilePrivate(path);
    makeSettingsFilePrivate(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName());
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything secret is in memory.
    kestova::disableCoreDumps();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTOVA_VERSION));
    // Matches the installed kestova.desktop, so the desktop shows our name
    // and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestova"));

    const QStringList files =
        kestova::SingleInstance::filesFromArguments(app.arguments().mid(1), QDir::currentPath());
    kestova::SingleInstance instance(kestova::SingleInstance::defaultPaths());
    switch (instance.start(files)) {
    case kestova::SingleInstance::Role::Primary:
        break;
    case kestova::SingleInstance::Role::HandedOver:
        return 0;
    case kestova::SingleInstance::Role::Unreachable:
        // A socket that can be used at all says why it cannot be otherwise.
        tellBeforeEnding(!instance.problem().isEmpty()
                             ? instance.problem()
                             : QStringLiteral("Kestova is already running but does not answer. Close it "
                                              "and try again."));
        return 1;
    case kestova::SingleInstance::Role::Unavailable:
        tellBeforeEnding(instance.problem());
        return 1;
    }
    makeSettingsPrivate();

    // Set up before anything may wait on the keyring, so a signal always
    // reaches the quit path.
    QPointer<kestova::KestovaApp> running;
    const kestova::TerminationSignals terminationSignals([&running] {
        if (running)
            running->quit();
    });
    kestova::KestovaApp::applyLookAndFeel();
    kestova::registerViews();
    // The keyring, the ledger and the fingerprint reader are asked for once
    // the window's first frame is painted.
    kestova::FirstFrameGate::hold();
    kestova::KestovaApp kestova;
    running = &kestova;
    QObject::connect(&instance, &kestova::SingleInstance::activated, &kestova,
                     &kestova::KestovaApp::activate);
    kestova.mainWindow().show();
    if (!files.isEmpty())
        kestova.activate(files);
    return app.exec();
}
