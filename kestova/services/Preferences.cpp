/*
 * Writes single preference changes to the QSettings file at once. Each call reports, as a message
 * for the user, whether the file and its folder reached the disk.
 */
#include "kestova/services/Preferences.h"

#include "kestova/services/DurableFile.h"

#include <QDir>
#include <QSettings>

namespace kestova {

std::optional<QString> Preferences::set(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    return flush(settings);
}

std::optional<QString> Preferences::remove(const QString &key)
{
    QSettings settings;
    settings.remove(key);
    return flush(settings);
}

std::optional<QString> Preferences::flush(QSettings &settings)
{
    // sync() writes the file out, and status() then tells whether that write failed before the
    // folder flush makes the new name durable.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("could not write the settings file %1")
            .arg(QDir::toNativeSeparators(settings.fileName()));
    if (const auto why = DurableFile::flushFolderOf(settings.fileName()))
        return QStringLiteral("could not write the settings file %1 (%2)")
            .arg(QDir::toNativeSeparators(settings.fileName()), *why);
    return std::nullopt;
}

} // namespace kestova
