#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestova {

// One tender of a split payment.
struct PaymentTender {
    QString id; // a new UUID when read without one
    QString method;
    std::optional<double> amount;

    static PaymentTender fromJson(const QJsonObject &object, const JsonPath &path = {});
    QJsonObject toJson() const;
    bool operator==(const PaymentTender &) const = default;
};

} // namespace kestova
