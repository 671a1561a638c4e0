#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace kestova::AutoLock {

// The stored choice (`AppSettings::autoLock`) is one of the preset labels, or
// "custom:" followed by minutes, ":" and seconds; any other text is kept as
// it is and shows as "Custom".

// "Never", "30 seconds", … "1 hour", in menu order.
const QStringList &presets();
inline const QString customLabel = QStringLiteral("Custom");
inline const QString customPrefix = QStringLiteral("custom:");

// The stored text when it is a preset, else "Custom".
QString label(const QString &stored);
bool isCustom(const QString &stored);
// "custom:" + minutes + ":" + seconds.
QString customValue(qint64 minutes, qint64 seconds);

// Minutes and seconds of a stored custom value as the screen shows them:
// at least two pieces after "custom:" (empty ones dropped), each an integer
// or else 2 minutes and 0 seconds. None when the text is no custom value or
// has fewer than two pieces (the screen then keeps what it shows).
struct CustomParts {
    qint64 minutes = 2;
    qint64 seconds = 0;
};
std::optional<CustomParts> readCustom(const QString &stored);

// Idle time before the workspace locks. None for "Never". A custom interval
// under 30 s locks after 30 s (0:0 would lock at once after every sign-in);
// text that is no interval locks after 5 minutes.
inline constexpr std::chrono::seconds shortestInterval{30};
inline constexpr std::chrono::seconds fallbackInterval{300};
inline constexpr std::chrono::seconds longestInterval{std::chrono::hours(24 * 365)};
std::optional<std::chrono::seconds> interval(const QString &stored);

} // namespace kestova::AutoLock
