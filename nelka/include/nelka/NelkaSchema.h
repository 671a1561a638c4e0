#pragma once

#include "nelka/NelkaField.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace nelka {

// The fields the engine looks for, in processing order, and the texts it
// treats as stops.
struct NelkaSchema {
    QList<NelkaField> fields;
    QStringList stopLabels;

    bool operator==(const NelkaSchema &) const = default;

    // The built-in 21-field receipt schema; a new value on every call.
    static NelkaSchema receipts();

    // The first field whose name equals `name` exactly.
    std::optional<NelkaField> field(const QString &name) const;
    QStringList fieldNames() const;
    QList<NelkaField> fieldsOfType(NelkaFieldType type) const;

    QJsonObject toJson() const;
    // Throws JsonError; a schema that fails is not used at all.
    static NelkaSchema fromJson(const QJsonObject &object);
};

} // namespace nelka
