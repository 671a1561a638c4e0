#pragma once

#include "kestova/model/AppData.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kestova {

// Lookups over the ledger's transactions, kept beside the list so that an
// import's writes and its duplicate search do not walk the whole ledger: how
// many transactions hold each id, and the transactions of each vendor name
// key in ledger order. Built on first use; a write it cannot follow cheaply
// drops it and the next use builds it again.
class TransactionIndex {
public:
    // What the duplicate search compares of a transaction.
    struct Entry {
        QString id;
        std::optional<QString> receiptNumber; // spaces and tabs trimmed
        QString date;
        double magnitude = 0; // |amount|
    };

    bool isBuilt() const { return m_built; }
    void build(const QList<Transaction> &txns);
    void drop();

    // How many transactions hold `id`.
    int idCount(const QString &id) const { return m_ids.value(id); }
    // The transactions whose merchant has `key`, first in the ledger first.
    const QList<Entry> *withNameKey(const QString &key) const;
    // How many transactions carry the merchant, compared ignoring case.
    int merchantCount(const QString &merchant) const;

    // Follows one write of the list (no-ops while the index is not built).
    void prepended(const Transaction &txn);
    void removed(const Transaction &txn);
    void replaced(const Transaction &before, const Transaction &after);

    static Entry entryOf(const Transaction &txn);

private:
    bool m_built = false;
    QHash<QString, int> m_ids;
    QHash<QString, QList<Entry>> m_byNameKey;
    QHash<QString, int> m_merchants; // lower-cased merchant -> transactions
};

} // namespace kestova
