/*
 * Declares one tax line of a receipt (its label, an optional rate and an amount), which is read
 * from and written to JSON through a shared field table and a writer.
 */
#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// One tax line of a receipt; ratePercent 8.25 means 8.25 %.
struct TaxLine {
    QString label;
    std::optional<double> ratePercent;
    double amount = 0;

    static TaxLine fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<TaxLine> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const TaxLine &) const = default;
};

} // namespace kestova
