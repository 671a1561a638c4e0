#pragma once

#include "kestova/model/TaxLine.h"
#include "kestova/services/ParsedLineItem.h"
#include "kestova/services/ParsedPayment.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kestova {

// What every receipt reader hands back: the rule-based parser, the language
// model and the learned parser all fill one. Lives only in memory while a
// receipt is read; the import pipeline copies what it keeps into a
// Transaction. A new record has every optional absent and every list empty.
struct ParsedReceipt {
    QString documentType = QStringLiteral("receipt");
    QString merchant; // the seller, never the buyer or an item
    std::optional<QString> merchantAddress;
    std::optional<QString> merchantPhone;
    std::optional<QString> merchantEmail;
    std::optional<QString> merchantWebsite;
    std::optional<QString> documentNotes;
    std::optional<QString> invoiceNumber;
    std::optional<QString> receiptNumber;
    std::optional<double> amount; // grand total, positive
    std::optional<double> subtotal;
    std::optional<double> taxAmount; // sum of all tax lines
    std::optional<QString> taxLabel;
    std::optional<double> cityTax;
    std::optional<double> stateTax;
    std::optional<double> federalTax;
    std::optional<double> discount;
    std::optional<double> tip;
    // A service charge the bill adds before tax ("SERVICE CHG 12%").
    std::optional<double> serviceCharge;
    std::optional<double> tender;
    std::optional<double> change;
    std::optional<double> taxRate; // no reader fills it
    std::optional<QString> taxRegion;
    std::optional<QString> currencyCode;
    std::optional<QString> merchantTaxId;
    QList<TaxLine> taxBreakdown;
    std::optional<QString> date;    // day key
    std::optional<QString> dueDate; // day key
    QString category;
    std::optional<QString> billedToName;
    std::optional<QString> billedToOrg;
    std::optional<QString> billedToAddress;
    QList<ParsedLineItem> lineItems;
    std::optional<QString> paymentMethod; // for a card: brand then last four digits
    std::optional<QString> cardType;
    std::optional<QString> cardLastFour;
    QList<ParsedPayment> payments;
    // Confidence 0..1 per field, keyed by the field names above ("merchant",
    // "amount", "paymentMethod", ...). No entry: no statement.
    QHash<QString, double> fieldConfidence;
};

} // namespace kestova
