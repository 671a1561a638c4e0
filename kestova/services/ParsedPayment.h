#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;

// One tender of a split payment as a receipt reader found it.
struct ParsedPayment {
    QString method; // same form as ParsedReceipt::paymentMethod
    std::optional<double> amount;

    // "method" is required, "amount" optional.
    static ParsedPayment fromJson(const QJsonObject &object, const JsonPath &path = {});
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
};

} // namespace kestova
