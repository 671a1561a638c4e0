// The yardstick of bench_first_frame: the least a Qt program does to show a
// 1280 × 860 window, the size the application's main window opens at.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(1280, 860);
    window.show();
    return app.exec();
}
