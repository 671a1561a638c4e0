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
    std::optional<double> amount; // grand total; negative for money given back (a refund)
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
    // Other charges the bill adds between its subtotal and its total, each
    // as printed: a fee, a levy, a tip ("Municipality Fee 7%   7.00").
    struct Charge {
        QString label;
        double amount = 0;
        friend bool operator==(const Charge &, const Charge &) = default;
    };
    QList<Charge> charges;
    // The rounding of the amount due the receipt prints, with its sign
    // ("Round Off 0.44", "ROUNDING ADJ -0.02").
    std::optional<double> rounding;
    std::optional<double> tender;
    std::optional<double> change;
    // The rate the tax lines print (the sum of a split tax's parts); the rule
    // parser fills it when the receipt names one rate.
    std::optional<double> taxRate;
    // The receipt says its prices include the tax ("GST included", "inkl.
    // MwSt"): no tax is added on top of them.
    bool taxIncluded = false;
    // The subtotal is printed on the receipt, not worked out from the other
    // figures.
    bool subtotalPrinted = false;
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
