#pragma once

#include "kestova/model/TaxLine.h"

#include <QList>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// What the extractors first proposed for a transaction, kept for learning
// and change detection. Every field is optional; {} is a valid snapshot.
struct ParsedFieldSnapshot {
    std::optional<QString> merchant;
    std::optional<double> amount;
    std::optional<QString> category;
    std::optional<QString> date;
    std::optional<QString> method;
    std::optional<QString> receiptNumber;
    std::optional<QString> invoiceNumber;
    std::optional<QString> taxLabel;
    std::optional<double> subtotal;
    std::optional<double> taxAmount;
    std::optional<double> cityTax;
    std::optional<double> stateTax;
    std::optional<double> federalTax;
    std::optional<QString> currencyCode;
    std::optional<QString> taxRegion;
    std::optional<QString> merchantTaxId;
    std::optional<QList<TaxLine>> taxBreakdown;

    static ParsedFieldSnapshot fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<ParsedFieldSnapshot> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const ParsedFieldSnapshot &) const = default;
};

} // namespace kestova
