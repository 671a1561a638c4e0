#pragma once

#include "kestova/model/Transaction.h"
#include "kestova/screens/transactions/TxColumn.h"
#include "kestova/store/TxFilter.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QCollator;

namespace kestova {

// The transaction with `id` in `txns`, or null.
const Transaction *findTransaction(const QList<Transaction> &txns, const QString &id);

// The transaction list's filter, search and order over the whole ledger,
// without any model or widget. Each text column keeps its distinct texts
// and each row's text among them: the merchants and categories (with their
// lower-cased forms) when the ledger is set, the other columns the first
// time they are sorted by. A column's collation ranks are made the first
// time it is sorted by. All of it follows one transaction written in place
// (apply()), so a change of the ledger costs a few moves along the rows, a
// click on a header one pass over plain numbers.
class TransactionListIndex {
public:
    TransactionListIndex();
    ~TransactionListIndex();
    TransactionListIndex(TransactionListIndex &&) noexcept;
    TransactionListIndex &operator=(TransactionListIndex &&) noexcept;

    // Indexes `txns`, which is read where it stands rather than copied (a
    // copy would share the ledger's list, and the store's next write would
    // then copy all of it): it must outlive the index, and each change of it
    // must be followed by apply() or another setTransactions().
    void setTransactions(const QList<Transaction> &txns);
    const QList<Transaction> &transactions() const;
    int size() const { return int(m_magnitude.size()); }

    // Follows one transaction the list already holds written in place:
    // `before` taken from `index` (none for an addition), `after` put at
    // `index` (none for a removal), the rows after it moving along. False,
    // with nothing changed, when the list does not match such a change; the
    // caller sets the list again then.
    bool apply(const Transaction *before, const Transaction *after, qsizetype index);

    // The query the list searches for: spaces and tabs trimmed at both ends
    // (line breaks stay), lower-cased.
    static QString normalizedQuery(const QString &search);

    // Positions in transactions() of the listed rows, in ledger order:
    // never "Processing", then the filter, then the query (a normalized one)
    // in the lower-cased merchant or, failing that, category.
    std::vector<int> filtered(TxFilter filter, const QString &query) const;

    // Sorts `rows` in place: rows being refined first, then by the column,
    // ties in ledger order (a stable order whatever the direction).
    void order(std::vector<int> &rows, TxColumn column, bool ascending, const QSet<QString> &refining) const;

private:
    // One text column: its distinct texts, each row's text among them and,
    // once sorted by, the texts' ranks (equal ranks for texts equal under
    // the column's comparison, dense from 0).
    struct TextColumn {
        bool built = false;
        QHash<QString, int> idOf;
        QList<QString> texts;     // by text id
        QList<QString> lowered;   // by text id; merchants and categories only
        std::vector<int> rowText; // by row
        bool ranked = false;
        std::vector<int> rank;        // by text id
        std::vector<int> byRank;      // text ids in rank order
        QList<QCollatorSortKey> keys; // by text id; collated columns only
    };

    TextColumn &column(TxColumn c) const { return m_columns[size_t(c)]; }
    // The column's text ids for every row, made when first needed.
    const TextColumn &built(TxColumn c) const;
    const TextColumn &ranked(TxColumn c) const;
    // The id of `text` in the column, added (and ranked, when the column is)
    // when new.
    int textId(TxColumn c, const QString &text) const;
    void rankText(TxColumn c, int id) const;
    QCollator &collator() const;

    const QList<Transaction> *m_txns = nullptr;
    std::vector<double> m_magnitude;
    // One per text column, in TxColumn order (amount unused).
    mutable std::array<TextColumn, 6> m_columns;
    mutable std::unique_ptr<QCollator> m_collator;
};

} // namespace kestova
