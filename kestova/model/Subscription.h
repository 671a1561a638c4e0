#pragma once

#include "kestova/model/JsonPath.h"
#include "kestova/model/RenewalFrequency.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// A recurring cost of the business.
struct Subscription {
    QString id;
    QString name;
    QString plan;
    double amount = 0; // per renewal period
    qint64 dueDay = 1;
    QString startDate; // day key; the first due date
    RenewalFrequency frequency = RenewalFrequency::Monthly;
    QString initial; // badge letter
    QString color;   // "#3f6ea3"
    QString category;
    std::optional<qint64> customIntervalMonths; // Custom only

    double monthlyCost() const { return amount * monthlyFactor(frequency); }

    // Months between renewals (not meaningful for Weekly). A custom interval
    // below 1 counts as 1.
    int monthsPerRenewal() const;

    // The first renewal strictly after `now`, with months and weeks counted
    // on the gregorian calendar of `timeZone`. A start in the future is
    // itself the next due date; an unparsable start counts from now.
    QDateTime nextDueDate(const QTimeZone &timeZone, const QDateTime &now) const;

    // Whole days from today to the day of nextDueDate in `timeZone`, never
    // below 0.
    qint64 daysUntilDue(const QTimeZone &timeZone, const QDateTime &now) const;

    // A missing startDate reads as today's UTC day key (at the moment of
    // reading), a missing frequency as Monthly.
    static Subscription fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<Subscription> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const Subscription &) const = default;
};

} // namespace kestova
