#pragma once

#include "kestova/model/Vendor.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace kestova {

struct Invoice;
struct Transaction;

// Vendor cards tie transactions and invoices to a vendor by name alone. Names
// are compared lower-cased (full Unicode mapping) in composed form; a
// candidate name (a merchant or a client) belongs to a vendor when it equals
// the vendor's name or, when both have at least 4 user-perceived characters,
// when one begins with the other at a character boundary. Short names match
// only when equal, so an unnamed receipt never lands on every card.

// The form names are compared in: lower-cased and composed, not trimmed.
QString vendorMatchForm(QStringView name);
// Whether `candidate` belongs to the vendor `key`; both in match form.
bool vendorNameAttributes(const QString &key, const QString &candidate);

// The figures of one vendor card; worked out on demand, never stored.
struct VendorSummary {
    Vendor vendor;
    double totalPaid = 0;     // magnitudes of the attributed expenses
    double totalReceived = 0; // totals of the attributed Paid invoices
    double totalOwed = 0;     // totals of the attributed Sent and Overdue invoices
    int transactionCount = 0; // attributed transactions of either sign

    // What the grid sorts by.
    double figureSum() const { return totalPaid + totalReceived + totalOwed; }

    // One vendor against the whole ledger (the detail sheet).
    static VendorSummary of(const Vendor &vendor, const QList<Transaction> &transactions,
                            const QList<Invoice> &invoices);
};

// The ledger's transactions and invoices grouped once by distinct name, so
// that the figures of every vendor come from a few lookups rather than a
// walk over the ledger per vendor: the equal name, the sorted range of names
// beginning with the vendor's (summed through running totals) and the
// vendor's own prefixes.
class VendorAttribution {
public:
    VendorAttribution() = default;
    VendorAttribution(const QList<Transaction> &transactions, const QList<Invoice> &invoices);

    VendorSummary summarize(const Vendor &vendor) const;
    // One summary per vendor, in the vendors' order.
    QList<VendorSummary> summarize(const QList<Vendor> &vendors) const;

    // Follows one transaction of the ledger written in place: `before` no
    // longer counted (none for an addition), `after` counted (none for a
    // removal). False, with nothing changed, when `before` was not counted
    // here; the caller builds the attribution again then.
    bool apply(const Transaction *before, const Transaction *after);

private:
    struct Figures {
        double paid = 0;
        double received = 0;
        double owed = 0;
        int txns = 0;
    };
    struct Name {
        QString form;
        Figures figures;
        // Code-unit positions inside the name that split a character; only
        // for names beyond the plain scripts (rare), else empty.
        QList<qsizetype> innerPositions;
    };
    struct Running {
        long double paid = 0;
        long double received = 0;
        long double owed = 0;
        long long txns = 0;
    };

    qsizetype find(QStringView form) const;
    void addRange(qsizetype from, qsizetype to, qsizetype keyLength, Figures &into) const;
    // The name of `form`, added with no figures when new.
    qsizetype nameOf(const QString &form);
    void runningFrom(qsizetype from);
    static size_t formHash(QStringView form);

    std::vector<Name> m_names;      // sorted by form
    std::vector<Running> m_running; // m_running[i] = figures of m_names[0, i)
    std::vector<qsizetype> m_split; // names with inner positions, ascending
    // (formHash, name) sorted, to find a name without comparing texts.
    std::vector<std::pair<size_t, qsizetype>> m_byHash;
};

} // namespace kestova
