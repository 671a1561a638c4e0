#pragma once

#include "kestova/model/VendorFieldSnapshot.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <optional>

namespace kestova {

// What a vendor card holds besides its id, name and type: the fields a
// rename or merge seldom changes.
struct VendorDetails {
    QString internalId; // "V-" and five digits
    QString email;
    QString phone;
    QString address;
    QString website;
    QString notes;
    std::optional<VendorFieldSnapshot> originalParsedFields; // as first read from a receipt
    std::optional<QString> sourceTxId;

    bool operator==(const VendorDetails &) const = default;
};

// A card's details kept out of line and shared between copies of the card
// until one of them changes them, read and written through -> as the
// record itself: a copy of the ledger's ten thousand cards (a save holds
// the list while an edit writes it) then copies a pointer per card rather
// than every text of it. Reading through a card that is not const detaches
// as writing does (the copy is a few texts, made once); an empty card
// holds no node at all.
class SharedVendorDetails {
    struct Node : QSharedData {
        Node() = default;
        explicit Node(const VendorDetails &value) : value(value) {}
        VendorDetails value;
    };

public:
    SharedVendorDetails() = default;
    SharedVendorDetails(const VendorDetails &value) : m_node(new Node(value)) {}

    const VendorDetails &operator*() const { return m_node ? m_node->value : empty(); }
    const VendorDetails *operator->() const { return &**this; }
    VendorDetails &operator*() { return edited(); }
    VendorDetails *operator->() { return &edited(); }

    // Whether two cards share one node (a copy neither has changed since).
    bool sharesWith(const SharedVendorDetails &other) const { return m_node == other.m_node; }

    friend bool operator==(const SharedVendorDetails &a, const SharedVendorDetails &b)
    {
        return a.m_node == b.m_node || *a == *b;
    }

private:
    static const VendorDetails &empty()
    {
        static const VendorDetails none;
        return none;
    }
    VendorDetails &edited()
    {
        if (!m_node)
            m_node = new Node();
        else
            m_node.detach();
        return m_node->value;
    }

    QExplicitlySharedDataPointer<Node> m_node;
};

} // namespace kestova
