/*
 * Finds a named function either in an in-process table filled by provide() or in a module file
 * opened with dlopen from an ordered list of folders. The table is one mutex-guarded hash keyed
 * "name/symbol". resolve checks the table first, then walks folders() and stops at the first
 * folder that holds the file. Each result carries either the function or a message saying why
 * there is none.
 */
#include "kestova/services/ModuleLoader.h"

#include "nelka/ProgramLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

namespace kestova {

namespace {

struct ProvidedFunctions {
    QMutex mutex;
    QHash<QString, void *> functions;
};

ProvidedFunctions &providedFunctions()
{
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static ProvidedFunctions p;
    return p;
}

QString providedKey(const QString &name, const char *symbol)
{
    // "network" with "kestova_system_proxy" gives the key "network/kestova_system_proxy".
    return name + QLatin1Char('/') + QLatin1String(symbol);
}

} // namespace

QString ModuleLoader::fileName(const QString &name)
{
    // "network" gives "kestova-network.so".
    return QStringLiteral("kestova-%1.so").arg(name);
}

QStringList ModuleLoader::folders()
{
    const QString fromEnvironment = qEnvironmentVariable("KESTOVA_MODULE_DIR");
    // A non-empty variable replaces every other folder, even when it does not hold the module.
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    QStringList result;
    // From the program's own file: started through the dynamic loader, the
    // application's directory is the loader's.
    const QString program = nelka::ProgramLocation::directory();
    if (!program.isEmpty()) {
        result << program;
#ifdef KESTOVA_MODULE_INSTALL_RELATIVE
        result << QDir::cleanPath(program + QLatin1Char('/') +
                                  QStringLiteral(KESTOVA_MODULE_INSTALL_RELATIVE));
#endif
    }
#ifdef KESTOVA_MODULE_BUILD_DIR
    result << QStringLiteral(KESTOVA_MODULE_BUILD_DIR);
#endif
    // The first copy of each folder is kept, so the search order stays the same.
    result.removeDuplicates();
    return result;
}

ModuleLoader::Found ModuleLoader::resolve(const QString &name, const char *symbol)
{
    {
        ProvidedFunctions &p = providedFunctions();
        QMutexLocker lock(&p.mutex);
        // value() gives null for an absent key, which falls through to the files; the lock ends
        // with this block, before any disk access.
        if (void *function = p.functions.value(providedKey(name, symbol)))
            return {function, {}};
    }
    return resolveIn(folders(), name, symbol);
}

ModuleLoader::Found ModuleLoader::resolveIn(const QStringList &folders, const QString &name,
                                            const char *symbol)
{
    const QString file = fileName(name);
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(file);
        // Only a missing file moves on; a file that fails to load, or lacks the symbol, ends the
        // search without trying later folders.
        if (!QFileInfo(path).isFile())
            continue;
        // Loaded for good (never closed): what it made may live as long as
        // the program. Its own symbols stay its own.
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = dlerror();
            return {nullptr,
                    QStringLiteral("%1 could not be loaded (%2)")
                        .arg(file, why ? QString::fromLocal8Bit(why) : QStringLiteral("unknown error"))};
        }
        // Clears any earlier error before dlsym; only its null result is checked.
        dlerror();
        void *function = dlsym(handle, symbol);
        if (!function)
            return {nullptr, QStringLiteral("%1 has no %2").arg(file, QLatin1String(symbol))};
        return {function, {}};
    }
    // Also the answer when the folder list is empty.
    return {nullptr, QStringLiteral("%1 is not installed").arg(file)};
}

void ModuleLoader::provide(const QString &name, const char *symbol, void *function)
{
    ProvidedFunctions &p = providedFunctions();
    QMutexLocker lock(&p.mutex);
    // A null function removes the entry, so the module's file answers again.
    if (function)
        p.functions.insert(providedKey(name, symbol), function);
    else
        p.functions.remove(providedKey(name, symbol));
}

} // namespace kestova
