#pragma once

#include "kestova/model/AppData.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <set>

namespace kestova {

// Lookups over the ledger's transactions, kept beside the list so that an
// import's writes, its duplicate search and the vendor merges do not walk
// the whole ledger: how many transactions hold each id, the transactions of
// each merchant name (ignoring case) and of each vendor name key, in ledger
// order. Built on first use (the name keys on their first use); the store
// follows each write of the list with prepended(), removed() or replaced().
//
// Every transaction gets an order number when it enters the index: the
// numbers rise along the list and a transaction keeps its number while it
// stays, so the lists by merchant and by key stay in ledger order through
// writes, and a number finds its transaction's place by a binary search.
class TransactionIndex {
public:
    // What the duplicate search compares of a transaction.
    struct Entry {
        QString id;
        std::optional<QString> receiptNumber; // spaces and tabs trimmed
        QString date;
        double magnitude = 0; // |amount|
        qint64 order = 0;     // the transaction's order number
    };

    bool isBuilt() const { return m_built; }
    void build(const QList<Transaction> &txns);
    void drop();
    // The lists by name key, built from the same list `build` was given (as
    // the writes since have left it).
    bool keysBuilt() const { return m_keysBuilt; }
    void buildKeys(const QList<Transaction> &txns);

    // How many transactions hold `id`.
    int idCount(const QString &id) const
    {
        const auto it = m_ids.constFind(id);
        return it == m_ids.cend() ? 0 : it->count;
    }
    // How many ids more than one transaction holds (a stored oddity): while
    // none, a write that keeps a transaction's id need not ask about it.
    int sharedIdCount() const { return m_sharedIds; }
    // The place of the first transaction holding `id`: -1 when none holds
    // it, unknownPosition when the index lost track (the first of several
    // went); the caller walks the list then.
    static constexpr qsizetype unknownPosition = -2;
    qsizetype firstPositionOf(const QString &id) const;
    // The transactions whose merchant has `key`, first in the ledger first
    // (needs buildKeys).
    const QList<Entry> *withNameKey(const QString &key) const;
    // How many transactions carry the merchant, compared ignoring case.
    int merchantCount(const QString &merchant) const;
    // The places of the transactions carrying the merchant (ignoring case),
    // ascending.
    QList<qsizetype> merchantPositions(const QString &merchant) const
    {
        return positionsOfMerchantForm(merchantForm(merchant));
    }
    // The same for a name already in merchantForm.
    QList<qsizetype> positionsOfMerchantForm(const QString &form) const;
    // The places of the transactions whose merchant form `matches` accepts
    // (asked once per distinct form), ascending.
    QList<qsizetype> positionsOfMerchantForms(const std::function<bool(const QString &form)> &matches) const;
    // The same, asking only of the forms that equal one of `names` (merchant
    // forms), begin with one of them, or are a beginning of one of 4 code
    // units or more: a name counts no other (vendorNameAttributes), so a
    // rename asks of the few forms near its cards' names rather than of
    // every merchant of the ledger.
    QList<qsizetype>
    positionsOfMerchantFormsAround(const QStringList &names,
                                   const std::function<bool(const QString &form)> &matches) const;

    // Follows one write of the list at `position` (no-ops while the index is
    // not built).
    void prepended(const Transaction &txn);
    void removed(qsizetype position, const Transaction &txn);
    void replaced(qsizetype position, const Transaction &before, const Transaction &after);
    // The transaction at `position` took another merchant (from `before`)
    // and kept its id.
    void merchantChanged(qsizetype position, const QString &before, const Transaction &after);
    // Follows the removal of the transactions at `positions` (ascending, as
    // they stood before), `taken` in the same order, in one pass.
    void removedAll(const QList<qsizetype> &positions, const QList<Transaction> &taken);

    static Entry entryOf(const Transaction &txn, qint64 order = 0);
    // The merchant form the lists by merchant use: lower-cased, composed.
    static QString merchantForm(const QString &merchant);

private:
    // The lists by merchant take and give up a transaction; a form that
    // comes or goes also comes or goes in the forms' order.
    void addMerchant(const QString &form, qint64 order, bool first);
    bool removeMerchant(const QString &form, qint64 order);
    // The lists by merchant and by key follow the merchant of the
    // transaction numbered `order`.
    void follow(qint64 order, const QString &beforeMerchant, const Transaction &after);
    // The place of the transaction numbered `order`: where the number is or
    // would be in m_order, as a search of the whole of it finds it.
    qsizetype positionOfOrder(qint64 order) const;
    // merchantForm of a merchant, worked out once per name.
    const QString &formOf(const QString &merchant) const;
    void addKeyEntry(const Transaction &txn, qint64 order);
    // False when the entry was not where the index has it.
    bool removeKeyEntry(const QString &key, qint64 order);

    bool m_built = false;
    bool m_keysBuilt = false;
    QList<qint64> m_order; // place in the list -> order number, ascending
    qint64 m_nextFirst = -1;
    // Transactions per id, and the order number of the first of them (or
    // unknownFirst).
    struct IdUse {
        int count = 0;
        qint64 first = 0;
    };
    static constexpr qint64 unknownFirst = std::numeric_limits<qint64>::min();
    void countIn(const QString &id, qint64 order);
    void countOut(const QString &id, qint64 order);
    QHash<QString, IdUse> m_ids;
    int m_sharedIds = 0;                       // ids counted more than once
    QHash<QString, QList<qint64>> m_merchants; // merchant form -> order numbers, ascending
    // The forms of m_merchants in order (code units), made on the first
    // search by beginnings and followed from then on.
    mutable bool m_formsOrdered = false;
    mutable std::set<QString> m_formsInOrder;
    QHash<QString, QList<Entry>> m_byNameKey; // entries by ascending order number
    mutable QHash<QString, QString> m_forms;  // merchant -> merchantForm
};

} // namespace kestova
