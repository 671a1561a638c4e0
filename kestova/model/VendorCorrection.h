#pragma once

#include "kestova/model/LedgerDate.h"
#include "kestova/model/VendorFieldSnapshot.h"

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// The user's edit of a vendor's contact fields, remembered so the next
// receipt of that vendor reads better.
struct VendorCorrection {
    QString id; // "vc-…"
    QString vendorId;
    QString sourceTxId; // empty when not known
    TimeStamp createdAt = 0;
    VendorFieldSnapshot original;
    VendorFieldSnapshot corrected;
    qint64 confidence = 0;
    std::optional<TimeStamp> confirmedAt;
    std::optional<TimeStamp> lastValidatedAt;

    static VendorCorrection fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<VendorCorrection> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const VendorCorrection &) const = default;
};

} // namespace kestova
