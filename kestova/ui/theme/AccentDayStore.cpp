/*
 * Picks one accent colour per UTC day from a caller's palette and keeps it as compact JSON bytes
 * under one settings key, together with a short history of earlier picks. accentHex drives the
 * flow. It calls load and returns the stored colour when the stored day matches. Otherwise it
 * draws a colour the recent days did not use and calls save. load rejects the whole record if any
 * part is malformed, so a damaged value behaves like no value. The random draw is injected, and
 * the system generator is used when none is given.
 */
#include "kestova/ui/theme/AccentDayStore.h"

#include "kestova/services/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>

namespace kestova {

namespace {

// Six times 86400 seconds. accentHex subtracts this from the current time to find the oldest day
// that still counts as recent.
constexpr qint64 windowSeconds = 518400; // six days
// The most entries save keeps in the history; older ones are cut by position, not by date.
constexpr qsizetype keptEntries = 6;

std::optional<QString> stringAt(const QJsonObject &object, const char *key)
{
    // Missing keys and values of any other JSON type, numbers included, both give nullopt.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

AccentDayStore::AccentDayStore(QSettings *settings, QString key, RandomIndex random)
    : m_settings(settings), m_key(std::move(key)), m_random(std::move(random))
{
    // An empty function selects the system generator. bounded(count) yields 0 to count−1, and
    // accentHex only calls it with count of at least 1.
    if (!m_random)
        m_random = [](qsizetype count) {
            return qsizetype(QRandomGenerator::system()->bounded(qint64(count)));
        };
}

QString AccentDayStore::dayString(const QDateTime &date)
{
    // The date is converted to UTC first, so the day changes at UTC midnight. The zero-padded
    // yyyy-MM-dd text sorts in date order, and the cutoff comparison in accentHex relies on that.
    return date.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<AccentDayStore::Record> AccentDayStore::load() const
{
    QSettings fallback;
    // With no store given, a default-constructed QSettings reads the application's own settings.
    const QSettings &settings = m_settings ? *m_settings : fallback;
    const QVariant stored = settings.value(m_key);
    // Only a byte-array value is accepted; a missing key or any other type counts as no record.
    if (!stored.isValid() || stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const auto date = stringAt(object, "date");
    const auto color = stringAt(object, "color");
    const QJsonValue history = object.value(QLatin1String("history"));
    if (!date || !color || !history.isArray())
        return std::nullopt;
    Record record{*date, *color, {}};
    // A single bad history item rejects the entire record rather than being skipped.
    for (const QJsonValue &item : history.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const auto entryDate = stringAt(item.toObject(), "date");
        const auto entryColor = stringAt(item.toObject(), "color");
        if (!entryDate || !entryColor)
            return std::nullopt;
        record.history.append({*entryDate, *entryColor});
    }
    return record;
}

void AccentDayStore::save(const Record &record)
{
    QJsonArray history;
    for (const Entry &entry : record.history)
        history.append(
            QJsonObject{{QStringLiteral("date"), entry.date}, {QStringLiteral("color"), entry.color}});
    const QJsonObject object{{QStringLiteral("date"), record.date},
                             {QStringLiteral("color"), record.color},
                             {QStringLiteral("history"), history}};
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Written so that it lasts, as every preference is: a colour that comes
    // back changed after a power cut would not be the day's.
    if (m_settings) {
        m_settings->setValue(m_key, bytes);
        Preferences::flush(*m_settings);
    } else {
        Preferences::set(m_key, bytes);
    }
}

QString AccentDayStore::accentHex(const QStringList &palette, const QDateTime &date)
{
    const QString today = dayString(date);
    const std::optional<Record> record = load();
    // On the same UTC day the stored colour is returned even if the palette no longer contains it.
    if (record && record->date == today)
        return record->color;

    QList<Entry> history;
    if (record) {
        // The record being replaced joins its own history, so the previous day's colour is avoided
        // too. Example: history A, B plus previous C gives A, B, C.
        history = record->history;
        history.append({record->date, record->color});
    }
    // Day strings are compared as text. For day D the cutoff is D−6, so entries from D−6 through
    // D−1 count as recent.
    const QString cutoff = dayString(date.addSecs(-windowSeconds));
    QList<Entry> recent;
    for (const Entry &entry : history) {
        if (entry.date >= cutoff)
            recent.append(entry);
    }

    QStringList candidates;
    for (const QString &color : palette) {
        const bool used = std::any_of(recent.cbegin(), recent.cend(),
                                      [&](const Entry &entry) { return entry.color == color; });
        if (!used)
            candidates.append(color);
    }
    // Every palette colour was used recently, which a palette of a few colours soon reaches. Fall
    // back to any colour except the previous day's.
    if (candidates.isEmpty()) {
        for (const QString &color : palette) {
            if (!record || color != record->color)
                candidates.append(color);
        }
    }
    // This stays empty only when the palette holds nothing but the previous colour; reuse it
    // rather than return nothing.
    if (candidates.isEmpty())
        candidates = palette;
    if (candidates.isEmpty())
        return {};

    qsizetype index = m_random(candidates.size());
    // Guards against an injected function returning an index out of range.
    if (index < 0 || index >= candidates.size())
        index = 0;
    const QString pick = candidates.at(index);
    // Keeps the six most recently appended entries in order. The next call adds this pick back,
    // giving up to seven entries before its cutoff filter.
    const QList<Entry> kept = recent.size() <= keptEntries ? recent : recent.mid(recent.size() - keptEntries);
    save({today, pick, kept});
    return pick;
}

} // namespace kestova
