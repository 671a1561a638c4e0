#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// The five contact fields of a vendor card at one moment; empty means not
// known. All five keys are required.
struct VendorFieldSnapshot {
    QString name;
    QString email;
    QString phone;
    QString address;
    QString website;

    static VendorFieldSnapshot fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<VendorFieldSnapshot> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const VendorFieldSnapshot &) const = default;
};

} // namespace kestova
