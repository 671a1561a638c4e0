#include "nelka/NelkaResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace nelka {

const QString NelkaResources::schemaFile = QStringLiteral("nelka_stuct.json");
const QString NelkaResources::negativeSchemaFile = QStringLiteral("nelka_negative_stuct.json");
const QString NelkaResources::coreModelName = QStringLiteral("nelka_core");
const QString NelkaResources::seedRowsFile = QStringLiteral("nelka_seed_rows.json");
const QString NelkaResources::manifestFile = QStringLiteral("nelka_brain_manifest.json");

QStringList NelkaResources::searchDirectories()
{
    QStringList dirs;
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        dirs << app + QStringLiteral("/nelka_resources")
             << QDir::cleanPath(app + QStringLiteral("/../share/kestova/nelka_resources"));
    }
#ifdef NELKA_RESOURCE_SOURCE_DIR
    dirs << QStringLiteral(NELKA_RESOURCE_SOURCE_DIR);
#endif
    return dirs;
}

QString NelkaResources::directory()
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

QString NelkaResources::path(const QString &name)
{
    const QString dir = directory();
    if (dir.isEmpty() || name.isEmpty())
        return {};
    const QString file = dir + QLatin1Char('/') + name;
    return QFileInfo(file).isFile() ? file : QString();
}

} // namespace nelka
