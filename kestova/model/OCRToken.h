#pragma once

#include "kestova/model/OCRBox.h"

#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// One recognised token kept with a transaction.
struct OCRToken {
    QString text;
    QString kind; // the recognition stage's word for the token's kind
    std::optional<double> value;
    std::optional<OCRBox> box;
    qint64 lineID = 0; // index of the recognised line

    static OCRToken fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<OCRToken> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const OCRToken &) const = default;
};

} // namespace kestova
