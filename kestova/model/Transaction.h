#pragma once

#include "kestova/model/JsonListRoom.h"
#include "kestova/model/OCRToken.h"
#include "kestova/model/ParsedFieldSnapshot.h"
#include "kestova/model/PaymentTender.h"
#include "kestova/model/RawValue.h"
#include "kestova/model/TaxLine.h"
#include "kestova/model/TransactionLineItem.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// One ledger entry: an expense (negative amount) or income (positive), with
// what the receipt readers found. Eight keys are required when read; every
// other key has a default or is optional, so older ledgers keep loading.
struct Transaction {
    enum class Status { Posted, Review, Parsed, Reconciled, Processing };

    QString id;
    QString date; // day key "yyyy-MM-dd"; its month key is the first seven characters
    QString merchant;
    QString category;
    QString method;
    QList<PaymentTender> payments;
    double amount = 0;
    Status status = Status::Posted;
    bool deductible = false;
    QString note;
    std::optional<QString> receiptNumber;
    std::optional<QString> invoiceNumber;
    std::optional<double> subtotal;
    std::optional<double> taxAmount;
    std::optional<QString> taxLabel;
    std::optional<double> cityTax;
    std::optional<double> stateTax;
    std::optional<double> federalTax;
    std::optional<double> discount;
    std::optional<double> tip;
    std::optional<double> tender;
    std::optional<double> change;
    QList<TransactionLineItem> lineItems;
    std::optional<QString> currencyCode;
    std::optional<QString> taxRegion;
    std::optional<QString> originalCurrency;
    std::optional<double> originalAmount;
    std::optional<double> conversionRate;
    bool currencyReviewed = false;
    std::optional<QString> merchantTaxId;
    QList<TaxLine> taxBreakdown;
    std::optional<ParsedFieldSnapshot> originalParsedFields;
    QSet<QString> pinnedFields; // fields the user set by hand
    std::optional<QString> rawOCRText;
    std::optional<QList<OCRToken>> rawOCRTokens; // absent differs from empty
    std::optional<QString> potentialDuplicateOf;
    std::optional<QMap<QString, double>> parsedConfidence;
    bool fmNeedsAttention = false;

    // The amount as the receipt printed it: once converted, the amount it was
    // converted from; until then the amount itself, whatever a reading
    // before the conversion left in `originalAmount`.
    double printedAmount() const { return currencyReviewed && originalAmount ? *originalAmount : amount; }
    // The currency the receipt printed its amounts in; none for the
    // workspace's own (shown in dollars).
    std::optional<QString> printedCurrency() const
    {
        return originalCurrency ? originalCurrency : currencyCode;
    }

    static Transaction fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<Transaction> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const Transaction &) const = default;
};

QString rawValue(Transaction::Status status);

} // namespace kestova

// Every member moves by a plain copy of its bytes (Qt's containers and
// std::optional of them hold no pointers into themselves), so the ledger's
// list moves a transaction of over a kilobyte as memory rather than member
// by member when it grows at the front or closes a gap.
Q_DECLARE_TYPEINFO(kestova::Transaction, Q_RELOCATABLE_TYPE);

namespace kestova {

// The ledger adds transactions at the front: a ledger read from storage
// keeps room there, so the first additions of a session do not move a list
// of 100,000 transactions.
template <> inline constexpr qsizetype jsonListFrontRoom<Transaction> = 2048;

template <> std::optional<Transaction::Status> fromRawValue<Transaction::Status>(QStringView text);
template <> QList<Transaction::Status> allCases<Transaction::Status>();

} // namespace kestova
