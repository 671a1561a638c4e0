/*
 * Writes PNG pictures of widgets for visual review. The folder comes from the environment
 * variable, then from the build setting, then from the temp folder. The widget is resized for the
 * grab and given its size back afterwards; any failure only makes the call return false.
 */
#include "common/ReviewScreenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace kestova::test {

QString reviewScreenshotDir()
{
    const QString chosen = qEnvironmentVariable("KESTOVA_SCREENSHOT_DIR");
    if (!chosen.isEmpty())
        return chosen;
#ifdef KESTOVA_SCREENSHOT_DIR
    return QStringLiteral(KESTOVA_SCREENSHOT_DIR);
#else
    return QDir::temp().filePath(QStringLiteral("kestova-screenshots"));
#endif
}

bool writeReviewScreenshot(QWidget *widget, const QString &name, QSize size)
{
    // A null widget or an empty name writes nothing.
    if (!widget || name.isEmpty())
        return false;
    const QSize before = widget->size();
    if (size.isValid())
        widget->resize(size);
    // Layouts settle and deferred paints run before the grab.
    QCoreApplication::processEvents();
    const QPixmap picture = widget->grab();
    if (size.isValid()) {
        widget->resize(before);
        // Events are processed after restoring too, so the rest of the test sees the widget laid
        // out at its old size.
        QCoreApplication::processEvents();
    }
    const QDir dir(reviewScreenshotDir());
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    // A null grab counts as not written instead of being saved.
    return !picture.isNull() && picture.save(dir.filePath(name + QStringLiteral(".png")), "PNG");
}

void writeReviewScreenshots(QWidget *widget, const QString &name)
{
    for (const QSize size : {reviewLarge, reviewSmall})
        writeReviewScreenshot(
            widget, QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()), size);
}

} // namespace kestova::test
