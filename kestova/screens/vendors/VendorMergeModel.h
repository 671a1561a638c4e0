#pragma once

#include "kestova/model/Vendor.h"

#include <QAbstractListModel>
#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

namespace kestova {

class DataStore;
struct Transaction;

// One other card the kept vendor could take in.
struct MergeCandidate {
    Vendor vendor;
    bool suggested = false; // same address or phone under another name
    QString reason;         // "same address · same phone", "same address", "same phone" or empty
    int txns = 0;           // transactions whose merchant equals its name ignoring case
};

// Transactions per merchant name, lower-cased (composed), counted once.
QHash<QString, int> merchantCounts(const QList<Transaction> &transactions);
// Every card but the kept one: suggested first, then by name (localized,
// case-insensitive), equal names in ledger order.
QList<MergeCandidate> mergeCandidates(const Vendor &kept, const QList<Vendor> &vendors,
                                      const QHash<QString, int> &counts);

// The candidates as a checkable list: a row is checked while its card is
// among the chosen ones.
class MergeCandidateList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, CandidateRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setCandidates(QList<MergeCandidate> candidates, const QSet<QString> *selected);
    const QList<MergeCandidate> &candidates() const { return m_candidates; }
    void selectionChanged();

private:
    QList<MergeCandidate> m_candidates;
    const QSet<QString> *m_selected = nullptr;
};

// The merge sheet without its widgets: the name the kept card will carry,
// the cards to fold in (likely duplicates chosen when the sheet appears) and
// the resulting transaction count; "Merge" hands them to the store.
class VendorMergeModel : public QObject {
    Q_OBJECT
public:
    VendorMergeModel(DataStore &store, Vendor kept, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    const std::optional<Vendor> &primary() const { return m_primary; }
    const QString &finalName() const { return m_finalName; }
    void setFinalName(const QString &name) { m_finalName = name; }
    const QSet<QString> &selected() const { return m_selected; }
    MergeCandidateList &candidates() { return m_list; }
    int primaryTxnCount() const { return m_primaryTxns; }
    int selectedTxnCount() const;
    QString resultText() const;
    bool mergeEnabled() const { return !m_selected.isEmpty(); }

    static inline const QString title = QStringLiteral("Merge Vendors");
    static inline const QString noCandidatesText = QStringLiteral("No other contacts to merge.");
    static inline const QString notFoundText = QStringLiteral("Contact not found");
    static QString countText(int txns);

    // ---- intents ----
    // The sheet is shown: the suggested cards become the chosen ones.
    void appear();
    void toggle(const QString &id);
    void merge();
    void cancel();

signals:
    void changed();
    void closing();

private:
    void refresh();

    DataStore &m_store;
    QString m_primaryId;
    std::optional<Vendor> m_primary;
    QString m_finalName;
    QSet<QString> m_selected;
    MergeCandidateList m_list;
    int m_primaryTxns = 0;
};

} // namespace kestova

Q_DECLARE_METATYPE(kestova::MergeCandidate)
