#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// A token's normalised position and size on the page.
struct OCRBox {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    static OCRBox fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<OCRBox> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const OCRBox &) const = default;
};

} // namespace kestova
