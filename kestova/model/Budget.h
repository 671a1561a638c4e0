#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// The monthly spending cap of one category; identified by its category.
struct Budget {
    QString category;
    double limit = 0;

    static Budget fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<Budget> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const Budget &) const = default;
};

} // namespace kestova
