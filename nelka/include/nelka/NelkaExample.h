#pragma once

#include "nelka/NelkaCandidate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace nelka {

// One labelled training row: a candidate's features and whether it was the
// field's value ("match") or not ("none").
struct NelkaExample {
    FeatureDictionary features;
    QString label;
    std::optional<QString> field;

    bool operator==(const NelkaExample &) const = default;

    // "features", "label" and, when present, "field". A non-finite feature
    // value throws JsonError: such a row is never written.
    QJsonObject toJson() const;
    // Throws JsonError; a missing or null "field" reads as absent.
    static NelkaExample fromJson(const QJsonObject &object, const QString &path = {});

    // A JSON array of rows; one bad row fails the whole list.
    static QJsonArray toJsonArray(const QList<NelkaExample> &examples);
    static QList<NelkaExample> fromJsonArray(const QJsonArray &array, const QString &path = {});
};

} // namespace nelka
