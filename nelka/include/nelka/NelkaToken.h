#pragma once

#include "nelka/NelkaBox.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace nelka {

// One token of receipt text: a word with its kind, the number it reads as
// (money, percent), its box where a text source placed it, and its line.
struct NelkaToken {
    enum class Kind { money, date, id, percent, quantity, word };

    QString text;
    Kind kind = Kind::word;
    std::optional<double> value;
    std::optional<NelkaBox> box;
    qint64 lineID = 0;

    bool operator==(const NelkaToken &) const = default;

    QJsonObject toJson() const;
    // Throws JsonError for a missing required key or an unknown kind.
    static NelkaToken fromJson(const QJsonObject &object, const QString &path = {});

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);
};

} // namespace nelka
