#pragma once

#include "nelka/NelkaCandidate.h"

#include <QByteArray>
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

    // {"features": {...}, "label": ..., "field": ...}; "field" only when
    // present. Throws JsonError for a non-finite feature value.
    QJsonObject toJson() const;
    // Throws JsonError: "features" (numbers only) and "label" are required; a
    // missing or null "field" reads as absent.
    static NelkaExample fromJson(const QJsonObject &object, const QString &path = {});

    // A JSON array of rows, compact; the same rows always give the same bytes.
    static QByteArray listToJson(const QList<NelkaExample> &rows);
    // Throws JsonError when the bytes are not an array of rows; one bad row
    // fails the whole list.
    static QList<NelkaExample> listFromJson(const QByteArray &bytes);
};

} // namespace nelka
