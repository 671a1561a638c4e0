#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSettings;

namespace kestova {

// Keeps the accent of the day in the preferences: one colour per UTC day,
// avoiding the colours of the six days before it.
class AccentDayStore {
public:
    struct Entry {
        QString date;
        QString color;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    struct Record {
        QString date;
        QString color;
        QList<Entry> history;
        friend bool operator==(const Record &, const Record &) = default;
    };

    // Picks an index in [0, count); the default draws from the system's random source.
    using RandomIndex = std::function<qsizetype(qsizetype count)>;

    static constexpr const char *defaultKey = "orvanta_accent_day";

    // `settings` is not owned; nullptr means the application's default QSettings.
    AccentDayStore(QSettings *settings, QString key, RandomIndex random = {});

    QString accentHex(const QStringList &palette, const QDateTime &date);
    std::optional<Record> load() const;
    void save(const Record &record);

    static QString dayString(const QDateTime &date);

private:
    QSettings *m_settings;
    QString m_key;
    RandomIndex m_random;
};

} // namespace kestova
