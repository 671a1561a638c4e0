#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestova"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestova"));
    window.resize(1280, 860);
    window.show();
    return app.exec();
}
