#pragma once

#include "kestova/model/RawValue.h"
#include "kestova/model/VendorFieldSnapshot.h"

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// A vendor or contact card. Only "id" and "name" are required when read.
struct Vendor {
    enum class VendorType { Vendor, Contractor, Client, Subscription, Other };

    QString id;         // "v-…" for cards made from receipts
    QString internalId; // "V-" and five digits
    QString name;       // the merchant name transactions carry
    VendorType type = VendorType::Vendor;
    QString email;
    QString phone;
    QString address;
    QString website;
    QString notes;
    std::optional<VendorFieldSnapshot> originalParsedFields; // as first read from a receipt
    std::optional<QString> sourceTxId;

    static Vendor fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<Vendor> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const Vendor &) const = default;
};

QString rawValue(Vendor::VendorType type);
template <> std::optional<Vendor::VendorType> fromRawValue<Vendor::VendorType>(QStringView text);
template <> QList<Vendor::VendorType> allCases<Vendor::VendorType>();

} // namespace kestova
