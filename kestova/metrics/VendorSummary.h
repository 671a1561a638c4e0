#pragma once

#include "kestova/model/Vendor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <unordered_map>
#include <utility>
#include <vector>

namespace kestova {

struct Invoice;
struct Transaction;

// Vendor cards tie transactions and invoices to a vendor by name alone. Names
// are compared lower-cased (full Unicode mapping) in composed form; a
// candidate name (a merchant or a client) is attributed to a card when it
// equals the card's name or, when both have at least 4 user-perceived
// characters, when one begins with the other at a character boundary. Short
// names match only when equal, so an unnamed receipt never lands on every
// card.
//
// A name counts on one card only, so that the cards' figures add up to the
// ledger's, however the cards are named: of the cards it is attributed to,
// the closest claims it. That is a card of the very name; else the card with
// the longest name the candidate begins with (a shop's name with a branch
// number after it); else the card with the shortest name that begins with the
// candidate (a name printed short); the first in list order among equals.

// The form names are compared in: lower-cased and composed, not trimmed.
QString vendorMatchForm(QStringView name);
// Whether `candidate` is attributed to the card named `key`; both in match form.
bool vendorNameAttributes(const QString &key, const QString &candidate);
// How closely a card named `key` claims a candidate attributed to it (lower
// claims first): equal, then the longer card names the candidate begins with,
// then the shorter ones that begin with it. Both in match form.
std::pair<int, qsizetype> vendorClaimRank(const QString &key, const QString &candidate);
// The card that counts `candidate`, walking the cards' names (match forms,
// in list order): its position, or -1 when no card's name is attributed it.
qsizetype vendorNameOwner(const QStringList &keys, const QString &candidate);

// The figures of one vendor card; worked out on demand, never stored.
struct VendorSummary {
    Vendor vendor;
    double totalPaid = 0;     // magnitudes of the counted expenses
    double totalReceived = 0; // totals of the counted Paid invoices
    double totalOwed = 0;     // totals of the counted Sent and Overdue invoices
    int transactionCount = 0; // counted transactions of either sign

    // What the grid sorts by.
    double figureSum() const { return totalPaid + totalReceived + totalOwed; }

    // One card of `vendors` (found by id) against the whole ledger (the
    // detail sheet); a card not among them is taken as the last one.
    static VendorSummary of(const Vendor &vendor, const QList<Vendor> &vendors,
                            const QList<Transaction> &transactions, const QList<Invoice> &invoices);
};

// Which card counts a name, for one list of cards: their names worked out
// once, so that a name costs a few lookups rather than a walk over the cards.
class VendorClaims {
public:
    VendorClaims() = default;
    explicit VendorClaims(const QList<Vendor> &vendors);

    qsizetype size() const { return m_keys.size(); }
    // The position of the card that counts a name in match form; -1 when none.
    qsizetype ownerOf(const QString &form) const;
    // The name (match form) of the card at a position.
    const QString &keyAt(qsizetype position) const { return m_keys.at(position); }

private:
    struct ViewHash {
        using is_transparent = void;
        size_t operator()(QStringView text) const noexcept { return qHash(text, size_t(0)); }
    };
    // The shortest (then first) card name among m_sortedKeys[from, to).
    qsizetype shortestIn(qsizetype from, qsizetype to) const;

    QStringList m_keys; // per card
    // Each distinct card name and its first card.
    std::unordered_map<QString, qsizetype, ViewHash, std::equal_to<>> m_firstCardOf;
    std::vector<std::pair<QString, qsizetype>> m_sortedKeys;
    std::vector<bool> m_keyLengths; // code-unit lengths some card name has
    // m_shortest[k][i]: the index into m_sortedKeys of the shortest (then
    // first) card name among [i, i + 2^k).
    std::vector<std::vector<qsizetype>> m_shortest;
};

// The ledger's transactions and invoices grouped once by distinct name, and
// each name given to the card that counts it, so that the figures of every
// card come from one pass over the names rather than a walk over the ledger
// per card.
class VendorAttribution {
public:
    VendorAttribution() = default;
    VendorAttribution(const QList<Transaction> &transactions, const QList<Invoice> &invoices);

    // Shares the names out among these cards; what follows answers for them
    // until the next call.
    void setVendors(const QList<Vendor> &vendors);
    // setVendors(), then one summary per card, in the cards' order.
    QList<VendorSummary> summarize(const QList<Vendor> &vendors);
    // The summary of the card at `position` of the last setVendors().
    VendorSummary summarize(qsizetype position) const;
    // The position of the card that counts a merchant or client name as
    // stored; -1 when none does.
    qsizetype ownerOf(const QString &name) const;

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
        int expenses = 0; // transactions below 0
    };
    struct Name {
        Figures figures;
        qsizetype owner = -1;
    };

    static void take(Figures &from, const Transaction &t);
    static void add(Figures &to, const Figures &f);

    QHash<QString, Name> m_names; // by match form
    QList<Vendor> m_vendors;
    VendorClaims m_claims;
    std::vector<Figures> m_cardFigures; // per card of m_vendors
};

} // namespace kestova
