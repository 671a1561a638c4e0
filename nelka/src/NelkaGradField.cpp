/*
 * Tracks how often observations for a field match, and moves the field between learning and
 * graduated states. While learning, each observation enters a sliding window; the field graduates
 * once the window is full enough and its match share is high enough. Once graduated, a separate
 * monitor window sends it back to learning when its share falls too low. User confirmations count
 * with a weight, while a user correction resets learning and demotes at once. Dates go to JSON as
 * seconds since 2001-01-01 UTC.
 */
#include "nelka/NelkaGradField.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace nelka {

namespace {

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceEpochMs = 978307200000LL;

double toReferenceSeconds(const QDateTime &d)
{
    return double(d.toMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0;
}

std::optional<QDateTime> fromReferenceSeconds(double s)
{
    // Refuses non-finite or very large values so the millisecond count stays within qint64; 1e13
    // seconds is about 317,000 years.
    if (!std::isfinite(s) || std::fabs(s) > 1e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(kReferenceEpochMs + qint64(std::llround(s * 1000.0)), Qt::UTC);
}

void trim(QList<bool> &window, qint64 n)
{
    // A negative window size is treated as zero, which empties the window.
    n = std::max<qint64>(0, n);
    // Drops the oldest entries from the front; e.g. 7 entries trimmed to 5 lose the first two.
    if (window.size() > n)
        window.remove(0, window.size() - n);
}

double share(const QList<bool> &window)
{
    if (window.isEmpty())
        return 0.0;
    return double(std::count(window.begin(), window.end(), true)) / double(window.size());
}

void promote(NelkaGradField &f, const QDateTime &now)
{
    f.state = NelkaGradState::graduated;
    f.graduatedAt = now;
    f.streak = 0;
    f.learnWindow.clear();
    f.monitor.clear();
}

bool promotable(const NelkaGradField &f, const NelkaGradPolicy &p)
{
    // This is the same test apply makes inline: enough observations and a high enough match share.
    return f.learnWindow.size() >= p.promoteMinObs && share(f.learnWindow) >= p.promoteAbove;
}

// Integer keys must be whole JSON numbers.
bool readInt(const QJsonObject &o, const char *key, qint64 &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing or null key leaves out untouched, so the default stays; only a present value of
    // the wrong type fails.
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The 9e15 bound stays below 2^53, where a double still holds every integer exactly.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return false;
    out = qint64(d);
    return true;
}

bool readDate(const QJsonObject &o, const char *key, std::optional<QDateTime> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDouble())
        return false;
    out = fromReferenceSeconds(v.toDouble());
    // An out-of-range date fails the whole read instead of being dropped.
    return out.has_value();
}

bool readBools(const QJsonObject &o, const char *key, QList<bool> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isArray())
        return false;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isBool())
            return false;
        out.append(e.toBool());
    }
    return true;
}

QJsonArray boolsToJson(const QList<bool> &list)
{
    QJsonArray a;
    for (bool b : list)
        a.append(b);
    return a;
}

} // namespace

QString rawValue(NelkaGradState state)
{
    return state == NelkaGradState::graduated ? QStringLiteral("graduated") : QStringLiteral("learning");
}

std::optional<NelkaGradState> gradStateFromRaw(const QString &raw)
{
    if (raw == QLatin1String("learning"))
        return NelkaGradState::learning;
    if (raw == QLatin1String("graduated"))
        return NelkaGradState::graduated;
    return std::nullopt;
}

void NelkaGradField::apply(bool matched, const NelkaGradPolicy &policy, const QDateTime &now)
{
    applicable += 1;
    if (matched)
        matches += 1;
    lastObserved = now;
    if (state == NelkaGradState::learning) {
        // The streak counts consecutive matches, and only while learning.
        streak = matched ? streak + 1 : 0;
        learnWindow.append(matched);
        trim(learnWindow, policy.promoteWindow);
        // No promotion happens until the window holds promoteMinObs entries.
        if (learnWindow.size() < policy.promoteMinObs)
            return;
        if (share(learnWindow) >= policy.promoteAbove)
            promote(*this, now);
        return;
    }
    // Once graduated, only the monitor window moves; streak and learnWindow stay as promote left
    // them.
    monitor.append(matched);
    trim(monitor, policy.monitorWindow);
    if (monitor.size() < policy.demoteMinObs)
        return;
    // Demotion restarts learning from an empty window; e.g. with demoteBelow 0.5, 3 matches in 8
    // monitored observations demote the field.
    if (share(monitor) < policy.demoteBelow) {
        state = NelkaGradState::learning;
        streak = 0;
        learnWindow.clear();
        demotions += 1;
        monitor.clear();
    }
}

void NelkaGradField::applyUser(bool matched, const NelkaGradPolicy &policy, qint64 weight,
                               const QDateTime &now)
{
    lastObserved = now;
    // A correction counts once, whatever the weight, and demotes a graduated field at once without
    // waiting for the monitor window.
    if (!matched) {
        userCorrections += 1;
        applicable += 1;
        streak = 0;
        learnWindow.clear();
        if (state == NelkaGradState::graduated) {
            state = NelkaGradState::learning;
            demotions += 1;
            monitor.clear();
        }
        return;
    }
    // A weight below 1 counts as 1.
    const qint64 w = std::max<qint64>(weight, 1);
    applicable += w;
    matches += w;
    // Only the last window-length entries can survive the trim.
    const qint64 keep =
        std::min<qint64>(w, std::max<qint64>(0, state == NelkaGradState::learning ? policy.promoteWindow
                                                                                  : policy.monitorWindow));
    // Only the window gets the capped count; e.g. weight 50 with promoteWindow 20 appends 20
    // entries, while streak, applicable and matches grow by 50.
    if (state == NelkaGradState::learning) {
        streak += w;
        for (qint64 i = 0; i < keep; ++i)
            learnWindow.append(true);
        trim(learnWindow, policy.promoteWindow);
        if (promotable(*this, policy))
            promote(*this, now);
    } else {
        for (qint64 i = 0; i < keep; ++i)
            monitor.append(true);
        // A confirmation never promotes or demotes a graduated field; it only fills the monitor
        // window.
        trim(monitor, policy.monitorWindow);
    }
}

// Returns progress toward graduation as the window share divided by promoteAbove, capped at 1;
// e.g. share 0.6 with promoteAbove 0.8 gives 0.75. promoteMinObs is not taken into account.
double NelkaGradField::promotion(const NelkaGradPolicy &policy) const
{
    if (state == NelkaGradState::graduated)
        return 1.0;
    if (learnWindow.isEmpty() || policy.promoteAbove <= 0)
        return 0.0;
    return std::min(1.0, share(learnWindow) / policy.promoteAbove);
}

double NelkaGradField::agreement() const
{
    // Lifetime ratio of matches to applicable observations, with weighted confirmations counted at
    // their full weight.
    return applicable == 0 ? 0.0 : double(matches) / double(applicable);
}

QJsonObject NelkaGradField::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("state"), rawValue(state));
    // Counters are written as doubles; readInt reads them back exactly while they stay within
    // 9e15.
    o.insert(QStringLiteral("streak"), double(streak));
    o.insert(QStringLiteral("applicable"), double(applicable));
    o.insert(QStringLiteral("matches"), double(matches));
    if (graduatedAt)
        o.insert(QStringLiteral("graduatedAt"), toReferenceSeconds(*graduatedAt));
    o.insert(QStringLiteral("demotions"), double(demotions));
    o.insert(QStringLiteral("userCorrections"), double(userCorrections));
    o.insert(QStringLiteral("learnWindow"), boolsToJson(learnWindow));
    o.insert(QStringLiteral("monitor"), boolsToJson(monitor));
    if (lastObserved)
        o.insert(QStringLiteral("lastObserved"), toReferenceSeconds(*lastObserved));
    return o;
}

std::optional<NelkaGradField> NelkaGradField::fromJson(const QJsonObject &json)
{
    NelkaGradField f;
    const QJsonValue state = json.value(QLatin1String("state"));
    // A missing or null state leaves f.state at its default.
    if (!state.isUndefined() && !state.isNull()) {
        if (!state.isString())
            return std::nullopt;
        const auto s = gradStateFromRaw(state.toString());
        if (!s)
            return std::nullopt;
        f.state = *s;
    }
    // One malformed key rejects the whole object. Keys are not checked against each other, so the
    // counts and windows load exactly as written.
    if (!readInt(json, "streak", f.streak) || !readInt(json, "applicable", f.applicable) ||
        !readInt(json, "matches", f.matches) || !readDate(json, "graduatedAt", f.graduatedAt) ||
        !readInt(json, "demotions", f.demotions) || !readInt(json, "userCorrections", f.userCorrections) ||
        !readBools(json, "learnWindow", f.learnWindow) || !readBools(json, "monitor", f.monitor) ||
        !readDate(json, "lastObserved", f.lastObserved))
        return std::nullopt;
    return f;
}

} // namespace nelka
