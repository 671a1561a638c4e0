/*
 * Turns the stored auto-lock text into a menu label, editable minutes and seconds, or an idle
 * interval. One preset table supplies both the menu labels and their intervals. Any other text is
 * read as "custom:" followed by at least two colon-separated integers, and bad or extreme values
 * are bounded rather than rejected.
 */
#include "kestova/model/AutoLock.h"

#include <algorithm>
#include <charconv>

namespace kestova::AutoLock {

namespace {

// An interval of none means the workspace never locks.
struct Preset {
    QString label;
    std::optional<std::chrono::seconds> interval;
};

const QList<Preset> &presetTable()
{
    using std::chrono::seconds;
    // Labels must equal the stored texts exactly, because lookups compare whole strings.
    static const QList<Preset> table{
        {QStringLiteral("Never"), std::nullopt},       {QStringLiteral("30 seconds"), seconds(30)},
        {QStringLiteral("1 minute"), seconds(60)},     {QStringLiteral("5 minutes"), seconds(300)},
        {QStringLiteral("10 minutes"), seconds(600)},  {QStringLiteral("15 minutes"), seconds(900)},
        {QStringLiteral("30 minutes"), seconds(1800)}, {QStringLiteral("1 hour"), seconds(3600)},
    };
    return table;
}

// An optional sign and decimal digits only, within 64 bits.
std::optional<qint64> readInteger(const QString &piece)
{
    // Characters outside Latin-1 are replaced in the bytes, so comparing the round trip rejects
    // such text rather than parse a substitute.
    const QByteArray bytes = piece.toLatin1();
    if (piece.isEmpty() || QString::fromLatin1(bytes) != piece)
        return std::nullopt;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // from_chars accepts a leading '-' but not '+', so a plus is removed by hand.
    if (*first == '+') {
        ++first;
        // "+" takes digits only after it, never a second sign.
        if (first == last || *first < '0' || *first > '9')
            return std::nullopt;
    }
    qint64 value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The end check rejects trailing text, so "12s" fails; a value beyond 64 bits also fails.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

QStringList customPieces(const QString &stored)
{
    if (!stored.startsWith(customPrefix))
        return {};
    // SkipEmptyParts makes "custom:5::30" give ["5", "30"]; any pieces after the second are
    // ignored by the callers.
    return stored.mid(customPrefix.size()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

} // namespace

const QStringList &presets()
{
    static const QStringList labels = [] {
        QStringList out;
        for (const Preset &p : presetTable())
            out.append(p.label);
        return out;
    }();
    return labels;
}

QString label(const QString &stored)
{
    return presets().contains(stored) ? stored : customLabel;
}

bool isCustom(const QString &stored)
{
    return label(stored) == customLabel;
}

QString customValue(qint64 minutes, qint64 seconds)
{
    return customPrefix + QString::number(minutes) + QLatin1Char(':') + QString::number(seconds);
}

std::optional<CustomParts> readCustom(const QString &stored)
{
    const QStringList pieces = customPieces(stored);
    if (pieces.size() < 2)
        return std::nullopt;
    CustomParts parts;
    // Each piece falls back on its own, so "custom:x:15" reads as 2 minutes 15 seconds.
    parts.minutes = readInteger(pieces[0]).value_or(2);
    parts.seconds = readInteger(pieces[1]).value_or(0);
    return parts;
}

std::optional<std::chrono::seconds> interval(const QString &stored)
{
    // Presets are checked first, so "Never" returns none rather than a parsed value.
    for (const Preset &p : presetTable()) {
        if (p.label == stored)
            return p.interval;
    }
    const QStringList pieces = customPieces(stored);
    const std::optional<qint64> minutes = pieces.size() >= 2 ? readInteger(pieces[0]) : std::nullopt;
    const std::optional<qint64> seconds = pieces.size() >= 2 ? readInteger(pieces[1]) : std::nullopt;
    // Text such as "custom:abc" has fewer than two pieces and locks after 300 s.
    if (!minutes || !seconds)
        return fallbackInterval;
    // Worked out in floating point: minutes near the 64-bit limit must not wrap.
    const double total = double(*minutes) * 60.0 + double(*seconds);
    // For example, "custom:0:10" totals 10 and is raised to 30, while "custom:1:30" stays at 90.
    const double bounded =
        std::clamp(total, double(shortestInterval.count()), double(longestInterval.count()));
    return std::chrono::seconds(qint64(bounded));
}

} // namespace kestova::AutoLock
