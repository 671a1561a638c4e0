#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// One item line of a receipt; isNote marks a text-only line.
struct TransactionLineItem {
    QString id; // a new UUID when read without one
    QString sku;
    QString description;
    double quantity = 0;
    double unitPrice = 0;
    double amount = 0;
    bool isNote = false;

    static TransactionLineItem fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<TransactionLineItem> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const TransactionLineItem &) const = default;
};

} // namespace kestova
