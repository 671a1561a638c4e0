#pragma once

#include "kestova/model/RenewalFrequency.h"

#include <QList>
#include <QObject>
#include <QString>

namespace kestova {

class DataStore;
struct Subscription;

// The subscriptions screen without its widgets: the three key figures and one
// card per subscription in ledger order. Opens the editor, changes nothing.
class SubscriptionsModel : public QObject {
    Q_OBJECT
public:
    struct Card {
        QString id;
        QString name;
        QString plan;
        QString since; // "Since Mar 4"
        QString initial;
        QString colorHex;
        RenewalFrequency frequency = RenewalFrequency::Monthly;
        QString amount; // "$1,234.50"
        QString suffix; // "/mo"
    };

    explicit SubscriptionsModel(DataStore &store, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    const QList<Card> &cards() const { return m_cards; }
    // "$53.33", "$640.00", "2"
    const QString &monthly() const { return m_monthly; }
    const QString &annualized() const { return m_annualized; }
    const QString &count() const { return m_count; }

    static inline const QString title = QStringLiteral("Subscriptions");
    static inline const QString subtitle =
        QStringLiteral("Recurring software and services Nelka is tracking for you.");
    static inline const QString addText = QStringLiteral("Add subscription");

    // ---- intents ----
    void addSubscription();
    // "Manage": the editor with the subscription as stored; nothing for an
    // id the ledger no longer holds.
    void manage(const QString &id);

    // ---- rules, public for the tests ----
    static QString suffix(RenewalFrequency frequency);
    static Card cardFor(const Subscription &sub);

signals:
    void changed();

private:
    void refresh();

    DataStore &m_store;
    QList<Card> m_cards;
    QString m_monthly;
    QString m_annualized;
    QString m_count;
};

} // namespace kestova
