#pragma once

#include "kestova/model/Vendor.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace kestova {

// Lookups over the ledger's vendor cards, so that filing a receipt or
// sweeping for duplicates does not compare every card: each card's names,
// key, address and phone digits are worked out once, and buckets by name
// (also in name order, for the names that begin with another), first
// receipt's name, address and phone digits point at the cards. Answers are
// positions in the card list and equal those of a walk over the list in
// order (the first card that qualifies).
//
// Cards are kept in slots numbered in list order; appending, replacing and
// removing a card follow the list cheaply, anything else builds again.
class VendorIndex {
public:
    // What the matching reads of one card, computed once.
    struct Facts {
        QString id;
        QString lowerName;                    // lower-cased, composed, not trimmed
        QString normalName;                   // lower-cased and trimmed, composed
        std::optional<QString> lowerOriginal; // the first receipt's name, lower-cased
        std::optional<QString> normalOriginal;
        QString key;       // vendorNameKey of the name
        QString firstWord; // of the key
        QStringList words; // of the key, each once
        qsizetype keyCharacters = 0;
        QString address;     // normalised; empty when none
        QString phoneDigits; // empty when none
    };
    static Facts factsOf(const Vendor &vendor);
    // Whether the card files the other name's key under its own: the keys
    // are equal, or the card's key (5 characters or more) shares the first
    // word and half the words, or (8 or more) is within two edits of it.
    static bool keyFilesUnder(const Facts &card, const Facts &other);
    // The merchant form used by the name buckets: lower-cased and composed.
    static QString lowerForm(const QString &text);

    bool isBuilt() const { return m_built; }
    void build(const QList<Vendor> &vendors);
    void drop();
    qsizetype size() const { return m_order.size(); }
    const Facts &factsAt(qsizetype position) const { return m_slots[size_t(m_order[position])]; }

    // The first card a receipt's merchant belongs to, given the name as read
    // and as corrected: the card's name equals the corrected one ignoring
    // case, or its first receipt's name equals the one read, or its key
    // files the corrected name's key under its own; in the last two ways
    // only a card whose figures count the name as read. -1 when none.
    qsizetype findMatch(const QString &merchant, const QString &corrected) const;
    // The first card whose name, or whose first receipt's name, equals the
    // text once both are lower-cased and trimmed; -1 when none.
    qsizetype findByNormalName(const QString &normal) const;
    qsizetype findByNormalOriginal(const QString &normal) const;
    // The card whose figures count a name (lowerForm), by the cards' rule
    // (VendorClaims); -1 when none.
    qsizetype ownerOf(const QString &lower) const;
    // Positions of the cards whose name has this lowerForm, ascending.
    QList<qsizetype> withLowerName(const QString &lower) const;
    // Positions of the cards sharing the normalised address or the phone
    // digits, ascending.
    QList<qsizetype> withAddress(const QString &normalAddress) const;
    QList<qsizetype> withPhoneDigits(const QString &digits) const;
    // How many cards hold the id, and where (ascending); an empty id is
    // held by none.
    int idCount(const QString &id) const;
    QList<qsizetype> withId(const QString &id) const;

    // Follows one write of the list (no-ops while the index is not built).
    void appended(const Vendor &vendor);
    void replaced(qsizetype position, const Vendor &vendor);
    void removed(qsizetype position);

private:
    using Bucket = QList<int>; // slots, ascending
    // Calls fn(buckets, key) for each bucket the card belongs in.
    template <class Fn> void forEachBucket(const Facts &f, Fn &&fn);
    void addToBuckets(int slot);
    void removeFromBuckets(int slot);
    qsizetype positionOf(int slot) const;
    QList<qsizetype> positionsOf(const Bucket *bucket) const;

    bool m_built = false;
    std::vector<Facts> m_slots;
    QList<int> m_order; // position -> slot, ascending
    QHash<QString, Bucket> m_byLowerName;
    QHash<QString, Bucket> m_byLowerOriginal;
    QHash<QString, Bucket> m_byNormalName;
    QHash<QString, Bucket> m_byNormalOriginal;
    QMap<QString, Bucket> m_lowerNamesInOrder; // the names that begin with a name, in one range
    QHash<QString, Bucket> m_byAddress;
    QHash<QString, Bucket> m_byPhone;
    QHash<QString, Bucket> m_byId;
};

} // namespace kestova
