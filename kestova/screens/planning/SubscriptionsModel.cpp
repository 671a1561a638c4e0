/*
 * Turns the store's subscriptions and metrics into display strings for the subscriptions screen:
 * three figures and one Card per subscription. Whenever the store signals a subscription change,
 * refresh rebuilds all of it and then emits changed once. The two intents only ask the store to
 * open a sheet and never edit the ledger.
 */
#include "kestova/screens/planning/SubscriptionsModel.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/Subscription.h"
#include "kestova/store/DataStore.h"

namespace kestova {

SubscriptionsModel::SubscriptionsModel(DataStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    // The figures do not depend on the month: only the subscriptions move them.
    connect(&store, &DataStore::subscriptionsChanged, this, &SubscriptionsModel::refresh);
    // This runs once here so the figures and cards are filled before any view reads them.
    refresh();
}

QString SubscriptionsModel::suffix(RenewalFrequency frequency)
{
    switch (frequency) {
    case RenewalFrequency::Weekly:
        return QStringLiteral("/wk");
    case RenewalFrequency::Monthly:
        return QStringLiteral("/mo");
    case RenewalFrequency::Quarterly:
        return QStringLiteral("/qtr");
    case RenewalFrequency::Yearly:
        return QStringLiteral("/yr");
    case RenewalFrequency::Every2Years:
        return QStringLiteral("/2yr");
    case RenewalFrequency::Every3Years:
        return QStringLiteral("/3yr");
    case RenewalFrequency::Every4Years:
        return QStringLiteral("/4yr");
    case RenewalFrequency::Every5Years:
        return QStringLiteral("/5yr");
    case RenewalFrequency::Custom:
        break;
    }
    // Custom, and any value the switch does not list, falls through to this generic suffix.
    return QStringLiteral("/period");
}

SubscriptionsModel::Card SubscriptionsModel::cardFor(const Subscription &sub)
{
    Card card;
    card.id = sub.id;
    card.name = sub.name;
    card.plan = sub.plan;
    card.since = QStringLiteral("Since ") + shortDateLabel(sub.startDate);
    card.initial = sub.initial;
    card.colorHex = sub.color;
    card.frequency = sub.frequency;
    card.amount = formatMoney(sub.amount);
    card.suffix = suffix(sub.frequency);
    return card;
}

void SubscriptionsModel::refresh()
{
    const Metrics &metrics = m_store.metrics();
    m_monthly = formatMoney(metrics.subsMonthly);
    // The annual figure is the monthly total times twelve, so a monthly total of 50 gives 600.
    m_annualized = formatMoney(metrics.subsMonthly * 12);
    m_count = QString::number(metrics.subsCount);
    QList<Card> cards;
    cards.reserve(m_store.data().subs.size());
    for (const Subscription &sub : m_store.data().subs)
        cards.append(cardFor(sub));
    // The list is built locally and then moved in, so m_cards changes in one step before the
    // single changed signal.
    m_cards = std::move(cards);
    emit changed();
}

void SubscriptionsModel::addSubscription()
{
    m_store.setSheet(AppSheet::subNew());
}

void SubscriptionsModel::manage(const QString &id)
{
    // A linear search by id. The first match opens the editor, and an id that matches nothing
    // leaves the sheet as it was.
    for (const Subscription &sub : m_store.data().subs) {
        if (sub.id == id) {
            m_store.setSheet(AppSheet::subEdit(sub));
            return;
        }
    }
}

} // namespace kestova
