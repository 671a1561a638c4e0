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
    };
    struct WriteOff {
        QString category;
        double amount = 0; // positive
    };

    QList<Row> rows;
    QList<WriteOff> writeOffs;

    // The largest write-off, never below 1: the scale of the bars.
    double barScale() const;

    static TaxSummary of(const QList<Transaction> &txns);
};

} // namespace kestova
