#pragma once

#include "kestova/model/Transaction.h"
#include "kestova/screens/transactions/TxColumn.h"
#include "kestova/store/TxFilter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace kestova {

// The transaction with `id` in `txns`, or null.
const Transaction *findTransaction(const QList<Transaction> &txns, const QString &id);

// The transaction list's filter, search and order over the whole ledger,
// without any model or widget. The lower-cased texts are made when the
// ledger is set; the collation ranks of a column the first time it is sorted
// by, and kept until the ledger is set again. So a click on a header or a
// typed letter costs one pass and one sort over plain numbers.
class TransactionListIndex {
public:
    void setTransactions(QList<Transaction> txns);
    const QList<Transaction> &transactions() const { return m_txns; }
    int size() const { return int(m_txns.size()); }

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
    // Equal ranks mean equal keys under the column's comparison.
    const std::vector<int> &ranks(TxColumn column) const;

    QList<Transaction> m_txns;
    std::vector<QString> m_lowerMerchant;
    std::vector<QString> m_lowerCategory;
    std::vector<double> m_magnitude;
    mutable std::array<std::optional<std::vector<int>>, 5> m_ranks;
};

} // namespace kestova
