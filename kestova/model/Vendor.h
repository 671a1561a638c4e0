#pragma once

#include "kestova/model/RawValue.h"
#include "kestova/model/VendorDetails.h"
#include "kestova/model/VendorFieldSnapshot.h"

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// A vendor or contact card. Only "id" and "name" are required when read.
// The fields a rename or merge seldom changes (the internal number, the
// contact fields, the notes, the first reading and its receipt) are its
// `details`, kept out of line and shared between copies until one changes.
struct Vendor {
    enum class VendorType { Vendor, Contractor, Client, Subscription, Other };

    QString id;   // "v-…" for cards made from receipts
    QString name; // the merchant name transactions carry
    VendorType type = VendorType::Vendor;
    SharedVendorDetails details;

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

// Every member moves by a plain copy of its bytes (texts and the shared
// details hold no pointers into themselves).
Q_DECLARE_TYPEINFO(kestova::Vendor, Q_RELOCATABLE_TYPE);
