/*
 * Formats and parses the ledger's date keys, "YYYY-MM-DD" for days and "YYYY-MM" for months, and
 * turns them into display labels. Every conversion goes through ledgerTimeZone(), which is UTC, so
 * a key never depends on the machine's zone. Timestamps are seconds counted from
 * timeStampEpochOffset rather than from the Unix epoch. Month arithmetic adds "-01" to a month
 * key, parses it as a day key and shifts that instant. Parsers that fail fall back to the current
 * time (date functions) or to the key itself or an em dash (label functions).
 */
#include "kestova/model/LedgerDate.h"

#include <cmath>

namespace kestova {

const std::array<QString, 12> monthAbbreviationTable = {
    QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec"),
};

const std::array<QString, 12> monthNameTable = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
    QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
    QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December"),
};

namespace {

const QString emDash = QStringLiteral("\u2014");

// The sign comes before the padding, so a year of -5 at width 4 gives "-0005".
void appendPadded(QString &out, int value, int width)
{
    if (value < 0) {
        out += QLatin1Char('-');
        value = -value;
    }
    const QString digits = QString::number(value);
    for (qsizetype i = digits.size(); i < width; ++i)
        out += QLatin1Char('0');
    out += digits;
}

// Standard integer parsing: an optional sign, then only decimal digits.
std::optional<int> parseInt(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Checking before the multiply keeps the value within int: the largest result is 100000000
        // * 10 + 9. Longer digit runs fail rather than wrap.
        if (value > 100000000)
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

// Exactly `min`..`max` ASCII digits.
std::optional<int> parseDigits(QStringView text, int min, int max)
{
    // With max at most 4 the value cannot overflow, so no guard is needed here.
    if (text.size() < min || text.size() > max)
        return std::nullopt;
    int value = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::optional<int> monthNumber(const QString &key)
{
    if (key.size() < 7)
        return std::nullopt;
    // Characters 5 and 6 are the month, as in "2024-03", which gives 3.
    const auto month = parseInt(QStringView(key).mid(5, 2));
    if (!month || *month < 1 || *month > 12)
        return std::nullopt;
    return month;
}

QDateTime addMonthsUtc(const QDateTime &instant, int months)
{
    // Converting to the ledger zone first makes addMonths step through UTC calendar months.
    return instant.toTimeZone(ledgerTimeZone()).addMonths(months);
}

} // namespace

TimeStamp toTimeStamp(const QDateTime &instant)
{
    // Subtracting in milliseconds before dividing keeps the fraction: 2250 ms past the offset
    // gives 2.25.
    return static_cast<double>(instant.toMSecsSinceEpoch() - timeStampEpochOffset * 1000) / 1000.0;
}

QDateTime fromTimeStamp(TimeStamp seconds)
{
    // Rounding to whole milliseconds undoes the floating error of the division in toTimeStamp.
    const double ms = std::round(seconds * 1000.0) + static_cast<double>(timeStampEpochOffset) * 1000.0;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), ledgerTimeZone());
}

QTimeZone ledgerTimeZone()
{
    return QTimeZone::utc();
}

QString dayKey(QDate date)
{
    QString out;
    out.reserve(10);
    appendPadded(out, date.year(), 4);
    out += QLatin1Char('-');
    appendPadded(out, date.month(), 2);
    out += QLatin1Char('-');
    appendPadded(out, date.day(), 2);
    return out;
}

QString dayKey(const QDateTime &instant)
{
    return dayKey(instant.toTimeZone(ledgerTimeZone()).date());
}

QString monthKey(QDate date)
{
    QString out;
    out.reserve(7);
    appendPadded(out, date.year(), 4);
    out += QLatin1Char('-');
    appendPadded(out, date.month(), 2);
    return out;
}

QString monthKey(const QDateTime &instant)
{
    return monthKey(instant.toTimeZone(ledgerTimeZone()).date());
}

std::optional<QDate> parseDayKey(QStringView text)
{
    // Only the first two dashes split the text, and everything after the second is the day. So
    // "2024-3-7" is accepted, while "2024-03-07-x" fails because "07-x" is not digits.
    const qsizetype first = text.indexOf(QLatin1Char('-'));
    if (first < 0)
        return std::nullopt;
    const qsizetype second = text.indexOf(QLatin1Char('-'), first + 1);
    if (second < 0)
        return std::nullopt;
    const auto year = parseDigits(text.first(first), 4, 4);
    const auto month = parseDigits(text.mid(first + 1, second - first - 1), 1, 2);
    const auto day = parseDigits(text.mid(second + 1), 1, 2);
    if (!year || !month || !day)
        return std::nullopt;
    // QDate rejects days that do not exist, such as "2023-02-29".
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDateTime parseLedgerDate(QStringView key, const QDateTime &now)
{
    if (const auto date = parseDayKey(key))
        return QDateTime(*date, QTime(0, 0), ledgerTimeZone());
    return now;
}

QDateTime parseLedgerDate(QStringView key)
{
    return parseLedgerDate(key, QDateTime::currentDateTimeUtc());
}

QStringList lastSixMonthKeys(QStringView key, const QDateTime &now)
{
    // The anchor's month is the last key, and the keys run oldest first: "2024-02" gives 2023-09
    // through 2024-02. A key that does not parse anchors on now.
    const QDateTime anchor = parseLedgerDate(key.toString() + QStringLiteral("-01"), now);
    QStringList keys;
    keys.reserve(6);
    for (int offset = -5; offset <= 0; ++offset) {
        const QDateTime month = addMonthsUtc(anchor, offset);
        if (month.isValid())
            keys.append(monthKey(month));
    }
    return keys;
}

QStringList lastSixMonthKeys(QStringView key)
{
    return lastSixMonthKeys(key, QDateTime::currentDateTimeUtc());
}

QString shiftMonthKey(QStringView key, int months, const QDateTime &now)
{
    const QDateTime anchor = parseLedgerDate(key.toString() + QStringLiteral("-01"), now);
    const QDateTime shifted = addMonthsUtc(anchor, months);
    // If shifting goes outside QDateTime's range, the key is returned unchanged. Otherwise
    // "2024-11" shifted by 3 gives "2025-02".
    if (!shifted.isValid())
        return key.toString();
    return monthKey(shifted);
}

QString shiftMonthKey(QStringView key, int months)
{
    return shiftMonthKey(key, months, QDateTime::currentDateTimeUtc());
}

QString monthAbbreviation(const QString &key)
{
    if (const auto month = monthNumber(key))
        return monthAbbreviationTable[*month - 1];
    // A key without a month from 1 to 12 is shown as it stands.
    return key;
}

QString monthTitle(const QString &key)
{
    if (const auto month = monthNumber(key))
        return monthNameTable[*month - 1] + QLatin1Char(' ') + key.left(4);
    return key;
}

QString shortDateLabel(const QString &key)
{
    if (key.size() < 10)
        return emDash;
    const auto month = parseInt(QStringView(key).mid(5, 2));
    const auto day = parseInt(QStringView(key).mid(8, 2));
    // Only the month is range-checked; the day is shown as parsed. "2024-03-07" gives "Mar 7".
    if (!month || !day || *month < 1 || *month > 12)
        return emDash;
    return monthAbbreviationTable[*month - 1] + QLatin1Char(' ') + QString::number(*day);
}

QString dateLabelWithYear(const QString &key)
{
    const QString label = shortDateLabel(key);
    // The em dash marks a key that could not be labelled, and it gets no year. Otherwise
    // "2024-03-07" gives "Mar 7, 2024".
    if (label == emDash)
        return label;
    return label + QStringLiteral(", ") + key.left(4);
}

} // namespace kestova
