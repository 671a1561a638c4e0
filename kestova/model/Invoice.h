#pragma once

#include "kestova/model/JsonPath.h"
#include "kestova/model/RawValue.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// A bill the user writes to a client. Money is in the workspace currency.
// An itemised receipt also becomes an invoice, which documents the purchase:
// it is the receipt's, in the receipt's currency, and no client's money.
struct Invoice {
    enum class Status { Draft, Sent, Paid, Overdue };

    struct LineItem {
        QString id; // not stored: a new UUID whenever a line is made or read
        QString desc;
        double qty = 0;
        double rate = 0;

        // "desc", "qty" and "rate" are all required.
        static LineItem fromJson(const QJsonObject &object, const JsonPath &path = {});
        static const JsonFields<LineItem> &jsonFields();
        QJsonObject toJson() const;
        void writeJson(JsonWriter &out) const;
        bool operator==(const LineItem &) const = default;
    };

    QString id; // "inv-…" for invoices made in the editor
    QString number;
    QString client;
    QString email;
    QString issueDate; // day key
    QString dueDate;   // day key; the issue date when read without one
    Status status = Status::Draft;
    std::optional<QString> paidDate; // day key
    double taxRate = 0;              // percent added on top of the lines
    QString note;
    QList<LineItem> items;
    // Made from an expense receipt: the id of the transaction that books the
    // purchase ("" when that transaction is no longer known). Such an invoice
    // is never revenue: it counts in no collected, paid, outstanding or
    // overdue figure. Absent for the invoices the user writes.
    std::optional<QString> purchaseTxnId;

    bool documentsPurchase() const { return purchaseTxnId.has_value(); }

    // Sum of qty × rate, times (1 + taxRate / 100); not rounded.
    double total() const;

    static Invoice fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<Invoice> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const Invoice &) const = default;
};

QString rawValue(Invoice::Status status);
template <> std::optional<Invoice::Status> fromRawValue<Invoice::Status>(QStringView text);
template <> QList<Invoice::Status> allCases<Invoice::Status>();

} // namespace kestova
