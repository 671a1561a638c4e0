/*
 * Defines the stored texts of the renewal frequencies and the subscription's schedule arithmetic.
 * monthlyFactor turns a cost per renewal into a monthly cost, and monthsPerRenewal gives the
 * calendar step. nextDueDate walks from the start date by that step to the first renewal after
 * now, and daysUntilDue counts the calendar days to it in a given zone. The file also defines the
 * JSON field tables and writers of Subscription and Budget: fromJson reads through the table, and
 * toJson goes through writeJson.
 */
#include "kestova/model/Subscription.h"

#include "kestova/model/Budget.h"
#include "kestova/model/JsonFields.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/RawValueTable.h"

#include <algorithm>

namespace kestova {

// fromRawValue matches these texts exactly, so changing one, the spaced ones included, stops
// documents already written from reading back that case.
constexpr auto renewalFrequencyTexts = rawValueTable<RenewalFrequency>({
    {RenewalFrequency::Weekly, u"Weekly"},
    {RenewalFrequency::Monthly, u"Monthly"},
    {RenewalFrequency::Quarterly, u"Quarterly"},
    {RenewalFrequency::Yearly, u"Yearly"},
    {RenewalFrequency::Every2Years, u"Every 2 Years"},
    {RenewalFrequency::Every3Years, u"Every 3 Years"},
    {RenewalFrequency::Every4Years, u"Every 4 Years"},
    {RenewalFrequency::Every5Years, u"Every 5 Years"},
    {RenewalFrequency::Custom, u"Custom"},
});

QString rawValue(RenewalFrequency frequency)
{
    return renewalFrequencyTexts.text(frequency);
}

template <> QList<RenewalFrequency> allCases<RenewalFrequency>()
{
    return renewalFrequencyTexts.cases();
}

template <> std::optional<RenewalFrequency> fromRawValue<RenewalFrequency>(QStringView text)
{
    return renewalFrequencyTexts.find(text);
}

double monthlyFactor(RenewalFrequency frequency)
{
    // Weekly assumes 52 weeks a year: a cost of 12.00 a week becomes 12 × 52 / 12 = 52.00 a month.
    switch (frequency) {
    case RenewalFrequency::Weekly:
        return 52.0 / 12.0;
    case RenewalFrequency::Monthly:
        return 1.0;
    case RenewalFrequency::Quarterly:
        return 1.0 / 3.0;
    case RenewalFrequency::Yearly:
    case RenewalFrequency::Custom:
        return 1.0 / 12.0;
    case RenewalFrequency::Every2Years:
        return 1.0 / 24.0;
    case RenewalFrequency::Every3Years:
        return 1.0 / 36.0;
    case RenewalFrequency::Every4Years:
        return 1.0 / 48.0;
    case RenewalFrequency::Every5Years:
        return 1.0 / 60.0;
    }
    // Reached only by a value outside the listed cases, such as one cast from an integer.
    return 1.0;
}

int Subscription::monthsPerRenewal() const
{
    // Weekly gives 1 here, but nextDueDate steps Weekly by days before it ever asks for this.
    switch (frequency) {
    case RenewalFrequency::Weekly:
    case RenewalFrequency::Monthly:
        return 1;
    case RenewalFrequency::Quarterly:
        return 3;
    case RenewalFrequency::Yearly:
        return 12;
    case RenewalFrequency::Every2Years:
        return 24;
    case RenewalFrequency::Every3Years:
        return 36;
    case RenewalFrequency::Every4Years:
        return 48;
    case RenewalFrequency::Every5Years:
        return 60;
    // A Custom subscription without an interval renews every month.
    case RenewalFrequency::Custom:
        // An interval below 1 would never move past now; one beyond a
        // thousand years is no subscription anybody pays.
        return static_cast<int>(std::clamp<qint64>(customIntervalMonths.value_or(1), 1, 12000));
    }
    return 1;
}

QDateTime Subscription::nextDueDate(const QTimeZone &timeZone, const QDateTime &now) const
{
    // The start is viewed in the requested zone so that day and month steps follow that zone's
    // calendar; a start still ahead of now is itself the next due date.
    const QDateTime start = parseLedgerDate(startDate, now).toTimeZone(timeZone);
    if (start > now)
        return start;

    // The first jump lands at most a step or two before now, so the loop is
    // short; the bound only guards against a calendar that cannot step.
    constexpr int maxSteps = 1000;
    const QDate startDay = start.date();
    const QDate today = now.toTimeZone(timeZone).date();

    if (frequency == RenewalFrequency::Weekly) {
        // Example: a start at 09:00 and a now ten days later at 08:00 gives 10 days, dropped to 9
        // because start plus 10 days is after now; that is 1 week, so the candidate is start + 7,
        // and the loop moves it to start + 14.
        qint64 days = startDay.daysTo(today);
        if (start.addDays(days) > now)
            --days;
        const qint64 weeks = std::max<qint64>(days / 7, 0);
        QDateTime candidate = start.addDays(weeks * 7);
        // An out-of-range jump falls back to the start, and the loop then steps forward from
        // there.
        if (!candidate.isValid())
            candidate = start;
        for (int step = 0; candidate <= now && step < maxSteps; ++step) {
            const QDateTime next = candidate.addDays(7);
            // An invalid or non-advancing step ends the walk with the last good candidate, which
            // can then be at or before now.
            if (!next.isValid() || next <= candidate)
                break;
            candidate = next;
        }
        return candidate;
    }

    const int interval = monthsPerRenewal();
    // Counts calendar months: a start in month 11 and a today in month 2 of the next year gives 12
    // + (2 − 11) = 3. That drops to 2 when start plus 3 months is still after now, for example a
    // start on the 15th and a today on the 3rd.
    qint64 months = (qint64(today.year()) - startDay.year()) * 12 + (today.month() - startDay.month());
    if (months > 0 && start.addMonths(static_cast<int>(months)) > now)
        --months;
    months = std::max<qint64>(months, 0);
    // Rounds down to whole renewals, made in one addMonths from the start: with an interval of 3
    // and 5 months, the jump is 3, and the loop adds one more interval.
    const qint64 jump = (months / interval) * interval;
    QDateTime candidate = start.addMonths(static_cast<int>(jump));
    if (!candidate.isValid())
        candidate = start;
    for (int step = 0; candidate <= now && step < maxSteps; ++step) {
        // Each step adds to the previous candidate, so a day cut back at a
        // short month (31 to 28) stays cut back.
        const QDateTime next = candidate.addMonths(interval);
        if (!next.isValid() || next <= candidate)
            break;
        candidate = next;
    }
    return candidate;
}

qint64 Subscription::daysUntilDue(const QTimeZone &timeZone, const QDateTime &now) const
{
    const QDate today = now.toTimeZone(timeZone).date();
    const QDate due = nextDueDate(timeZone, now).toTimeZone(timeZone).date();
    // Counts calendar days in the zone, so a renewal due later today gives 0; a negative
    // difference, left when the walk stopped before passing now, is also 0.
    return std::max<qint64>(today.daysTo(due), 0);
}

const JsonFields<Subscription> &Subscription::jsonFields()
{
    // Only startDate, frequency and customIntervalMonths may be absent. A missing startDate
    // becomes the day key of the current UTC time, so the same document read on different days
    // gets different starts.
    static const JsonFields<Subscription> fields{
        jsonRequired<&Subscription::id>("id"),
        jsonRequired<&Subscription::name>("name"),
        jsonRequired<&Subscription::plan>("plan"),
        jsonRequired<&Subscription::amount>("amount"),
        jsonRequired<&Subscription::dueDay>("dueDay"),
        jsonOptional<&Subscription::startDate>(
            "startDate", [](Subscription &s) { s.startDate = dayKey(QDateTime::currentDateTimeUtc()); }),
        jsonOptional<&Subscription::frequency>("frequency"),
        jsonRequired<&Subscription::initial>("initial"),
        jsonRequired<&Subscription::color>("color"),
        jsonRequired<&Subscription::category>("category"),
        jsonOptional<&Subscription::customIntervalMonths>("customIntervalMonths"),
    };
    return fields;
}

Subscription Subscription::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Subscription::toJson() const
{
    return JsonWriter::toObject(*this);
}

void Subscription::writeJson(JsonWriter &out) const
{
    // Writes the keys of the table above in its order; a field added to one list must be added to
    // the other.
    out.put("id", id);
    out.put("name", name);
    out.put("plan", plan);
    out.put("amount", amount);
    out.put("dueDay", dueDay);
    out.put("startDate", startDate);
    out.put("frequency", frequency);
    out.put("initial", initial);
    out.put("color", color);
    out.put("category", category);
    out.put("customIntervalMonths", customIntervalMonths);
}

const JsonFields<Budget> &Budget::jsonFields()
{
    static const JsonFields<Budget> fields{
        jsonRequired<&Budget::category>("category"),
        jsonRequired<&Budget::limit>("limit"),
    };
    return fields;
}

Budget Budget::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject Budget::toJson() const
{
    return JsonWriter::toObject(*this);
}

// Writes the two keys of the Budget table, in its order.
void Budget::writeJson(JsonWriter &out) const
{
    out.put("category", category);
    out.put("limit", limit);
}

} // namespace kestova
