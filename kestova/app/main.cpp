#include "kestova/app/KestovaApp.h"
#include "kestova/app/ViewRegistration.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTOVA_VERSION));
    kestova::KestovaApp::applyLookAndFeel();
    kestova::registerViews();
    kestova::KestovaApp kestova;
    kestova.mainWindow().show();
    return app.exec();
}
