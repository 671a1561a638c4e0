// kestova-reader: one receipt-reading job per run, under the limits the
// application sets (see ReaderProcess), or one after the other with "--stay".
// The only program that links the recognition engine (see ReaderWorker).
#include "kestova/ocr/engine/ReaderWorker.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    // Before anything slow: a worker whose application is gone has no one to
    // answer to.
    if (!kestova::ReaderWorker::endWithParent())
        return 6;
    // Pages are drawn and images decoded without any screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kestova::ReaderWorker::serve();
}
