#pragma once

#include <QList>
#include <QString>

namespace kestova {

struct Transaction;

// The deductible expenses of a ledger as the taxes screen lists them: every
// transaction below 0 flagged deductible, newest date text first (equal
// dates keep ledger order), and their totals per exact category, largest
// first. Holds only what the screen shows, so the ledger's list is not
// shared (and not copied on its next change).
struct TaxSummary {
    struct Row {
        QString id;
        QString date;
        QString merchant;
        QString category;
        double amount = 0; // as stored: below 0
        qsizetype order = 0; // the transaction's place in the ledger
        bool operator==(const Row &) const = default;
    };
    struct WriteOff {
        QString category;
        double amount = 0; // positive
        bool operator==(const WriteOff &) const = default;
    };

    QList<Row> rows;
    QList<WriteOff> writeOffs;

    // The largest write-off, never below 1: the scale of the bars.
    double barScale() const;

    static TaxSummary of(const QList<Transaction> &txns);

    // Follows one transaction written in place, giving what `of` gives for
    // the ledger after it: `before` was taken from `index` (none for an
    // addition), `after` put at `index` (none for a removal), every later
    // transaction moving along. An edit costs a search and a move of the
    // rows rather than a walk and a sort of the whole ledger. False, with
    // the summary unchanged, when it does not hold `before` where the
    // ledger had it: the caller builds it again with `of`.
    bool apply(const Transaction *before, const Transaction *after, qsizetype index);

    bool operator==(const TaxSummary &) const = default;
};

} // namespace kestova
