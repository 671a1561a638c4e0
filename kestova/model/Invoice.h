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

    // Invoices are computed in whole cents, so the printed lines add up to
    // the printed subtotal and the booked revenue is what the client reads:
    // each line is qty × rate rounded to the cent (halves away from zero),
    // the subtotal is the sum of the lines, the tax is subtotal × taxRate / 100
    // rounded alike, and the total is subtotal + tax. Cents are whole-valued
    // doubles: exact up to 2^53, and no overflow for huge typed amounts.
    static double lineCents(const LineItem &item);
    double subtotalCents() const;
    double taxCents() const;
    double totalCents() const;

    // The same figures in money (cents / 100).
    static double lineAmount(const LineItem &item) { return lineCents(item) / 100.0; }
    double subtotal() const { return subtotalCents() / 100.0; }
    double tax() const { return taxCents() / 100.0; }
    double total() const { return totalCents() / 100.0; }

    // `value` rounded to a whole number, halves away from zero, reading it as
    // the decimal it was typed as (1.005 × 100 is a half, not 100.4999…).
    static double roundHalfAway(double value);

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
