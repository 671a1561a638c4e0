/*
 * Finds the resource bundle folder and resolves file names inside it. Candidate folders are listed
 * in priority order, the first one that exists is cached for the rest of the process, and path()
 * joins a name onto that folder or onto an explicit one.
 */
#include "nelka/NelkaResources.h"

#include "nelka/ProgramLocation.h"

#include <QDir>
#include <QFileInfo>

namespace nelka {

// The order is the priority: next to the program, then the share/kestova layout one level up, then
// the folders fixed at build time. When the program's own folder is unknown, only the build-time
// entries remain.
QStringList NelkaResources::searchDirectories()
{
    QStringList dirs;
    const QString app = ProgramLocation::directory();
    if (!app.isEmpty()) {
        dirs << app + QLatin1Char('/') + bundleName
             << QDir::cleanPath(app + QStringLiteral("/../share/kestova/") + bundleName);
    }
#ifdef NELKA_BUILD_BUNDLE
    dirs << QStringLiteral(NELKA_BUILD_BUNDLE);
#endif
#ifdef NELKA_RESOURCE_SOURCE_DIR
    dirs << QStringLiteral(NELKA_RESOURCE_SOURCE_DIR);
#endif
    return dirs;
}

// The result is computed once, so a folder created after the first call is never picked up. It is
// empty when no candidate is a directory.
QString NelkaResources::bundleDirectory()
{
    // Thread-safe one-time initialisation.
    static const QString found = [] {
        for (const QString &dir : searchDirectories()) {
            if (QFileInfo(dir).isDir())
                return QDir(dir).absolutePath();
        }
        return QString();
    }();
    return found;
}

// Returns an empty string when there is no folder, the name is empty, or the joined path is not a
// regular file, so callers never get a path that is missing on disk.
QString NelkaResources::path(const QString &name, const QString &directory)
{
    const QString dir = directory.isEmpty() ? bundleDirectory() : directory;
    if (dir.isEmpty() || name.isEmpty())
        return {};
    const QString file = QDir(dir).filePath(name);
    return QFileInfo(file).isFile() ? file : QString();
}

} // namespace nelka
