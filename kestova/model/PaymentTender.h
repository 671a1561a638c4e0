#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// One tender of a split payment.
struct PaymentTender {
    QString id; // a new UUID when read without one
    QString method;
    std::optional<double> amount;

    static PaymentTender fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<PaymentTender> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const PaymentTender &) const = default;
};

} // namespace kestova
