#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <optional>

namespace kestova {

// The ledger keeps days as "yyyy-MM-dd" and months as "yyyy-MM", always in
// UTC on the gregorian calendar, so a key never moves with the machine's
// time zone. All functions here are pure and safe from any thread; the ones
// that fall back to the current time take it as `now` (the overloads
// without it read the system clock).

// Time stamps (analysis dates, sample dates, correction times) are seconds
// since 2001-01-01 00:00:00 UTC, kept as doubles so they round-trip exactly.
using TimeStamp = double;
inline constexpr qint64 timeStampEpochOffset = 978307200; // 2001-01-01 in Unix seconds
TimeStamp toTimeStamp(const QDateTime &instant);
QDateTime fromTimeStamp(TimeStamp seconds);

QTimeZone ledgerTimeZone(); // UTC

extern const std::array<QString, 12> monthAbbreviationTable; // "Jan" .. "Dec"
extern const std::array<QString, 12> monthNameTable;         // "January" .. "December"

// Formatting: the UTC day or month of an instant, or of a calendar date.
QString dayKey(QDate date);
QString dayKey(const QDateTime &instant);
QString monthKey(QDate date);
QString monthKey(const QDateTime &instant);

// Parsing a day key "yyyy-MM-dd" (the whole text; no value when it is not a
// valid gregorian day).
std::optional<QDate> parseDayKey(QStringView text);

// Midnight UTC of the day, or `now` when the text does not parse.
QDateTime parseLedgerDate(QStringView dayKey, const QDateTime &now);
QDateTime parseLedgerDate(QStringView dayKey);

// The six months ending at `monthKey`, oldest first ("2024-02" gives
// "2023-09" .. "2024-02"); a key that does not parse ends at the month of now.
QStringList lastSixMonthKeys(QStringView monthKey, const QDateTime &now);
QStringList lastSixMonthKeys(QStringView monthKey);

// The month `months` away; a key that does not parse counts from now.
QString shiftMonthKey(QStringView monthKey, int months, const QDateTime &now);
QString shiftMonthKey(QStringView monthKey, int months);

// Labels: "Mar", "March 2024", "Mar 5", "Mar 5, 2024". Month labels give the
// key back unchanged when it has no month 1..12; day labels give "—".
QString monthAbbreviation(const QString &monthKey);
QString monthTitle(const QString &monthKey);
QString shortDateLabel(const QString &dayKey);
QString dateLabelWithYear(const QString &dayKey);

} // namespace kestova
