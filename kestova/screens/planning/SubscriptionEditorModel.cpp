/*
 * Holds the subscription form as strings, a date and a frequency, and builds a Subscription from
 * them in record(). Defaults fill in an empty name or an unreadable amount, and the due day and
 * custom interval are derived from text. An existing subscription keeps its id, initial, colour
 * and category. save and cancelSubscription check that the store accepts edits, write through the
 * store, then close, which emits closing and clears the store's sheet slot.
 */
#include "kestova/screens/planning/SubscriptionEditorModel.h"

#include "kestova/metrics/MoneyInput.h"
#include "kestova/model/Ids.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/services/Clock.h"
#include "kestova/store/DataStore.h"

#include <charconv>
#include <cmath>

namespace kestova {

SubscriptionEditorModel::SubscriptionEditorModel(DataStore &store, std::optional<Subscription> existing,
                                                 QObject *parent)
    : QObject(parent), m_store(store), m_existing(std::move(existing))
{
    // Today's UTC day at midnight UTC.
    m_startDate = parseLedgerDate(dayKey(store.clock().now()), store.clock().now());
    // A new form stays at today's start, Monthly and an interval text of "1".
    if (!m_existing)
        return;
    m_name = m_existing->name;
    m_plan = m_existing->plan;
    // Never through printf: the C locale follows the user's, and "9,00"
    // would not read back as 9.
    m_amount = QString::number(m_existing->amount, 'f', 2);
    m_startDate = parseLedgerDate(m_existing->startDate, store.clock().now());
    m_frequency = m_existing->frequency;
    // A subscription with no custom interval still shows "1" in the field, ready if Custom is
    // chosen.
    m_customMonths = m_existing->customIntervalMonths ? QString::number(*m_existing->customIntervalMonths)
                                                      : QStringLiteral("1");
}

void SubscriptionEditorModel::setFrequency(RenewalFrequency frequency)
{
    // Reselecting the same frequency emits nothing, so the sheet does not rerender.
    if (m_frequency == frequency)
        return;
    m_frequency = frequency;
    emit changed();
}

QString SubscriptionEditorModel::title() const
{
    return m_existing ? QStringLiteral("Edit subscription") : QStringLiteral("Add subscription");
}

QString SubscriptionEditorModel::saveLabel() const
{
    return m_existing ? QStringLiteral("Save changes") : QStringLiteral("Add");
}

std::optional<QString> SubscriptionEditorModel::deleteLabel() const
{
    if (!m_existing)
        return std::nullopt;
    return QStringLiteral("Cancel subscription");
}

qint64 SubscriptionEditorModel::dueDayFor(const QString &startDayKey)
{
    // The stored day itself: read back through the local time zone, a
    // midnight-UTC start would fall on the day before west of UTC.
    const std::optional<QDate> day = parseDayKey(startDayKey);
    if (!day)
        return 1;
    // A start on the 31st gives 28, one on the 12th gives 12.
    return std::min(day->day(), 28);
}

qint64 SubscriptionEditorModel::customIntervalFrom(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.size() != text.size() || bytes.isEmpty())
        return 1;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    bool negative = false;
    // from_chars rejects a leading '+', so the sign is stripped here. A '-' still yields 1
    // afterwards, even for "-0".
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    // A lone sign is no number.
    if (first == last)
        return 1;
    for (const char *c = first; c != last; ++c) {
        if (*c < '0' || *c > '9')
            return 1;
    }
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // Examples: "12" gives 12, "+3" gives 3, "0" and "-2" give 1, and " 5" or "1e2" give 1 through
    // the digit check. Digits too large for qint64 make from_chars report out of range, which also
    // gives 1.
    if (ec != std::errc() || ptr != last || negative || value < 1)
        return 1;
    return value;
}

QString SubscriptionEditorModel::initialFor(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // When the first two UTF-16 units form a surrogate pair both are kept, so a character outside
    // the BMP stays whole; "figma" gives "F".
    const qsizetype length =
        name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    return name.left(length).toUpper();
}

Subscription SubscriptionEditorModel::record() const
{
    Subscription sub;
    // An empty name is stored as "Service", and the new initial is taken from that.
    sub.name = m_name.isEmpty() ? QStringLiteral("Service") : m_name;
    sub.plan = m_plan;
    const std::optional<double> amount = parseMoneyInput(m_amount);
    // A parsed negative amount is stored as positive, and an amount that does not parse is stored
    // as 0.
    sub.amount = amount ? std::fabs(*amount) : 0.0;
    sub.startDate = dayKey(m_startDate);
    // The due day is read from the day key just written, so it matches the stored start.
    sub.dueDay = dueDayFor(sub.startDate);
    sub.frequency = m_frequency;
    if (m_frequency == RenewalFrequency::Custom)
        sub.customIntervalMonths = customIntervalFrom(m_customMonths);
    if (m_existing) {
        sub.id = m_existing->id;
        sub.initial = m_existing->initial;
        sub.color = m_existing->color;
        sub.category = m_existing->category;
    } else {
        sub.initial = initialFor(sub.name);
        sub.color = QStringLiteral("#3f6ea3");
        sub.category = QStringLiteral("SaaS & Software");
    }
    return sub;
}

void SubscriptionEditorModel::save()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    Subscription sub = record();
    // record() sets no id for a new subscription; one is made only here, as "s-" plus the first 8
    // characters of a fresh uuid.
    if (!m_existing)
        sub.id = QStringLiteral("s-") + Ids::uuid().left(8);
    // The second argument tells the store whether this is a new subscription.
    m_store.saveSubscription(sub, !m_existing);
    close();
}

void SubscriptionEditorModel::cancelSubscription()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    // For a new subscription there is nothing to cancel, and the sheet just closes.
    if (m_existing)
        m_store.cancelSubscription(m_existing->id);
    close();
}

void SubscriptionEditorModel::close()
{
    // The sheet gets closing before the store's sheet slot is cleared.
    emit closing();
    m_store.setSheet(std::nullopt);
}

} // namespace kestova
