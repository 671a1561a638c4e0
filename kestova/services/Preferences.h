#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class QSettings;

namespace kestova {

// The user's choices in the settings file, written so that they last: the
// file is replaced by a rename, and only its folder on the disk makes the
// new name survive a power cut. Each call returns none once written, else
// why not. GUI thread, like QSettings().
class Preferences {
public:
    Preferences() = delete;

    static std::optional<QString> set(const QString &key, const QVariant &value);
    static std::optional<QString> remove(const QString &key);
    // Writes what `settings` holds now, then flushes its folder.
    static std::optional<QString> flush(QSettings &settings);
};

} // namespace kestova
