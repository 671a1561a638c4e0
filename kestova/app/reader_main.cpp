// kestova-reader: one receipt-reading job per run, under the limits the
// application sets (see ReaderProcess).
#include "kestova/ocr/ReaderProcess.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    // Before anything slow: a worker whose application is gone has no one to
    // answer to.
    if (!kestova::ReaderProcess::endWithParent())
        return 6;
    // Pages are drawn and images decoded without any screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kestova::ReaderProcess::serve();
}
