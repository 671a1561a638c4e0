#pragma once

#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/Vendor.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kestova {

class DataStore;

// The vendor cards of the ledger as a list, one row per vendor in ledger
// order; the screen shows it through VendorsModel's proxy.
class VendorCardList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, CardRole, SumRole, TypeRole };

    // What a card shows, worked out once per change of the ledger.
    struct Card {
        QString id;
        QString name;
        Vendor::VendorType type = Vendor::VendorType::Vendor;
        QString contactLine; // empty: no line
        QString countText;   // "1 txn", "12 txns"; empty without transactions
        QString paid;        // "$1,235"
        QString received;
        QString owed;
        bool paidPositive = false;
        bool receivedPositive = false;
        bool owedShown = false; // the "Owed" cell, only when something is owed
        double sum = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setSummaries(QList<VendorSummary> summaries);
    // New figures for some cards, by row; the rows stay where they are.
    void updateSummaries(const QList<std::pair<int, VendorSummary>> &changed);
    const QList<VendorSummary> &summaries() const { return m_summaries; }
    const QList<Card> &cardList() const { return m_cards; }
    // The card's copy of its vendor, or null.
    const Vendor *vendor(const QString &id) const;

private:
    QList<VendorSummary> m_summaries;
    QList<Card> m_cards;
};

// The type filter and the order of the grid: largest figures first, ties in
// ledger order.
class VendorCardProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setTypeFilter(std::optional<Vendor::VendorType> type);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    std::optional<Vendor::VendorType> m_type;
};

// The vendors and contacts screen without its widgets: the type chips, the
// sorted and filtered cards and the actions of a card. The figures are
// worked out only when vendors, transactions or invoices change.
class VendorsModel : public QObject {
    Q_OBJECT
public:
    using Card = VendorCardList::Card;
    struct Chip {
        QString label; // "All (5)", "Client (2)"
        std::optional<Vendor::VendorType> type;
        bool selected = false;
    };

    explicit VendorsModel(DataStore &store, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    // The shown cards, in order.
    QAbstractItemModel &cards() { return m_proxy; }
    const QAbstractItemModel &cards() const { return m_proxy; }
    int shownCount() const { return m_proxy.rowCount(); }
    // The shown card at `row`.
    Card cardAt(int row) const;
    const QList<Chip> &chips() const { return m_chips; }
    const std::optional<Vendor::VendorType> &filter() const { return m_filter; }
    bool emptyStateShown() const { return m_proxy.rowCount() == 0; }

    static inline const QString title = QStringLiteral("Vendors & Contacts");
    static inline const QString subtitle =
        QStringLiteral("Built automatically from receipt scans. Tap any card for full details.");
    static inline const QString addText = QStringLiteral("Add Contact");
    static inline const QString emptyTitle = QStringLiteral("No contacts yet");
    static inline const QString emptyHint =
        QStringLiteral("Import a receipt and the vendor is added here automatically.\nYou can also add "
                       "contacts manually.");
    static inline const QString editText = QStringLiteral("Edit Contact");
    static inline const QString mergeText = QStringLiteral("Merge with\u2026");
    static inline const QString mergeTip = QStringLiteral("Fold duplicate vendor cards into this one");
    static inline const QString removeText = QStringLiteral("Remove");

    // ---- intents ----
    // A chip: its type, or none for All. Choosing the selected chip again
    // keeps it.
    void selectFilter(std::optional<Vendor::VendorType> type);
    void addContact();
    // Each with the card's copy of the vendor; nothing for an unknown id.
    void openDetail(const QString &id);
    void editContact(const QString &id);
    void mergeWith(const QString &id);
    void removeContact(const QString &id);

    // ---- rules, public for the tests ----
    // E-mail and phone joined by " · ", else the address, else empty.
    static QString contactLine(const Vendor &vendor);
    static QString countText(int count);
    static Card cardFor(const VendorSummary &summary);

signals:
    void changed();

private:
    void refresh();
    // Follows a change of one transaction; false when the change was another
    // kind (refresh() builds everything again then).
    bool followTransaction();
    void rebuildChips();

    DataStore &m_store;
    VendorCardList m_list;
    VendorCardProxy m_proxy;
    std::optional<Vendor::VendorType> m_filter;
    QList<Chip> m_chips;
    VendorAttribution m_attribution;
    // The store's transactions revision the figures hold.
    quint64 m_revision = 0;
    bool m_vendorsDirty = false;
    bool m_figuresDirty = false; // invoices: the figures are built again
    bool m_transactionsDirty = false;
};

} // namespace kestova

Q_DECLARE_METATYPE(kestova::VendorCardList::Card)
