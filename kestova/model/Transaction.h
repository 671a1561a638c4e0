#pragma once

#include "kestova/model/JsonListRoom.h"
#include "kestova/model/OCRToken.h"
#include "kestova/model/ParsedFieldSnapshot.h"
#include "kestova/model/PaymentTender.h"
#include "kestova/model/RawValue.h"
#include "kestova/model/SharedOptional.h"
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
// Its optional values (the numbers, codes, texts and records a receipt
// adds) are kept out of line (SharedOptional): a transaction is then under
// 450 bytes rather than over 1,200, and the ledger's list moves that much
// less when a transaction in the middle of it goes.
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
    SharedOptional<QString> receiptNumber;
    SharedOptional<QString> invoiceNumber;
    SharedOptional<double> subtotal;
    SharedOptional<double> taxAmount;
    SharedOptional<QString> taxLabel;
    SharedOptional<double> cityTax;
    SharedOptional<double> stateTax;
    SharedOptional<double> federalTax;
    SharedOptional<double> discount;
    SharedOptional<double> tip;
    SharedOptional<double> tender;
    SharedOptional<double> change;
    QList<TransactionLineItem> lineItems;
    SharedOptional<QString> currencyCode;
    SharedOptional<QString> taxRegion;
    SharedOptional<QString> originalCurrency;
    SharedOptional<double> originalAmount;
    SharedOptional<double> conversionRate;
    bool currencyReviewed = false;
    SharedOptional<QString> merchantTaxId;
    QList<TaxLine> taxBreakdown;
    SharedOptional<ParsedFieldSnapshot> originalParsedFields;
    QSet<QString> pinnedFields; // fields the user set by hand
    SharedOptional<QString> rawOCRText;
    SharedOptional<QList<OCRToken>> rawOCRTokens; // absent differs from empty
    SharedOptional<QString> potentialDuplicateOf;
    SharedOptional<QMap<QString, double>> parsedConfidence;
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

// Every member moves by a plain copy of its bytes (Qt's containers, the
// out-of-line optionals and std::optional of them hold no pointers into
// themselves), so the ledger's list moves a transaction as memory rather
// than member by member when it grows at the front or closes a gap.
Q_DECLARE_TYPEINFO(kestova::Transaction, Q_RELOCATABLE_TYPE);

namespace kestova {

// The ledger adds transactions at the front: a ledger read from storage
// keeps room there, so the first additions of a session do not move a list
// of 100,000 transactions.
template <> inline constexpr qsizetype jsonListFrontRoom<Transaction> = 2048;

template <> std::optional<Transaction::Status> fromRawValue<Transaction::Status>(QStringView text);
template <> QList<Transaction::Status> allCases<Transaction::Status>();

} // namespace kestova
