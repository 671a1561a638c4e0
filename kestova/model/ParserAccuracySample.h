#pragma once

#include "kestova/model/JsonPath.h"
#include "kestova/model/LedgerDate.h"

#include <QJsonObject>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// How many fields the receipt readers filled in for one reviewed
// transaction, and how many of them the user corrected.
struct ParserAccuracySample {
    TimeStamp date = 0;
    qint64 fieldsPresented = 0;
    qint64 fieldsCorrected = 0;

    static ParserAccuracySample fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<ParserAccuracySample> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const ParserAccuracySample &) const = default;
};

} // namespace kestova
