#pragma once

#include "nelka/NelkaFieldRole.h"
#include "nelka/NelkaFieldType.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace nelka {

// One field of the schema: its key, kind of value, announcing label words,
// expected region, and how it is composed of other fields.
struct NelkaField {
    QString name;
    NelkaFieldType type = NelkaFieldType::text;
    QStringList hints;
    NelkaFieldRole role = NelkaFieldRole::any;
    bool required = false;
    // Names of the fields whose amounts add up to this one.
    std::optional<QStringList> sumOf;
    bool requireLabel = false;

    const QString &id() const { return name; }

    bool operator==(const NelkaField &) const = default;

    QJsonObject toJson() const;
    // Throws JsonError: "name" and "type" are required, unknown raw values and
    // wrong JSON types are refused; other keys fall back to their defaults.
    static NelkaField fromJson(const QJsonObject &object, const QString &path = {});
};

} // namespace nelka
