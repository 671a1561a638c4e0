#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;

// One item line a receipt reader found.
struct ParsedLineItem {
    std::optional<QString> sku;
    QString description;
    double quantity = 0;
    double unitPrice = 0;
    double amount = 0;
    bool isNote = false;

    // Every key but "sku" is required.
    static ParsedLineItem fromJson(const QJsonObject &object, const JsonPath &path = {});
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
};

} // namespace kestova
