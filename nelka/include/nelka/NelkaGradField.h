#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace nelka {

// Whether the learned parser owns a field (graduated) or is still learning it.
enum class NelkaGradState { learning, graduated };

QString rawValue(NelkaGradState state);
std::optional<NelkaGradState> gradStateFromRaw(const QString &raw);

// Thresholds of the graduation state machine; the graduation store always
// passes the same fixed values.
struct NelkaGradPolicy {
    qint64 promoteWindow;
    double promoteAbove;
    qint64 promoteMinObs;
    qint64 graduateStreak;
    qint64 monitorWindow;
    double demoteBelow;
    qint64 demoteMinObs;
};

// The graduation record of one field.
struct NelkaGradField {
    NelkaGradState state = NelkaGradState::learning;
    qint64 streak = 0;
    qint64 applicable = 0;
    qint64 matches = 0;
    std::optional<QDateTime> graduatedAt;
    qint64 demotions = 0;
    qint64 userCorrections = 0;
    QList<bool> learnWindow;
    QList<bool> monitor;
    std::optional<QDateTime> lastObserved;

    // One observation: whether the learned parser agreed with the teacher.
    void apply(bool matched, const NelkaGradPolicy &policy, const QDateTime &now);
    // A user confirmation (matched, counting max(weight, 1) agreeing
    // observations) or correction (not matched; demotes at once).
    void applyUser(bool matched, const NelkaGradPolicy &policy, qint64 weight, const QDateTime &now);

    double promotion(const NelkaGradPolicy &policy) const;
    double agreement() const;

    QJsonObject toJson() const;
    // Fails (nullopt) when a key holds the wrong JSON type or "state" is unknown.
    static std::optional<NelkaGradField> fromJson(const QJsonObject &json);

    bool operator==(const NelkaGradField &) const = default;
};

// One change of a field's state, reported by the graduation store.
struct NelkaGradTransition {
    QString key;
    NelkaGradState from;
    NelkaGradState to;
};

} // namespace nelka
