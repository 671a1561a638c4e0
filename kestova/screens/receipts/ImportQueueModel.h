#pragma once

#include "kestova/model/ImportRecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>

#include <optional>

namespace kestova {

// The import queue as an item model: one row per record of the ledger's
// imports, in stored order (newest first), with what a row shows.
class ImportQueueModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        MerchantRole,
        AmountRole,
        StatusRole,
        TimeRole,
        HasStoredPathRole,
        // The reading's share done (0…1), or an invalid value while unknown.
        ProgressRole,
        // The sort key: the progress, 0 while unknown.
        ProgressKeyRole,
        CanRetryRole,
        // Why a reading failed, in plain words; empty otherwise.
        ReasonRole,
        // "Parsing…" and its reading has started: shows a progress bar. A row
        // only waiting its turn shows none.
        ReadingRole,
        // "Unreadable" or "Scan Failed": shows the rescan button.
        RescanRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Takes the ledger's records and which of them the store can read again.
    // Rows that keep their ids and order change in place (keeping the list's
    // current row); any other change resets the model.
    void setRecords(const QList<ImportRecord> &records, const QSet<QString> &retryable);
    const QList<ImportRecord> &records() const { return m_records; }
    std::optional<ImportRecord> record(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<ImportRecord> m_records;
    QSet<QString> m_retryable;
};

// The pending part of the queue: neither "Parsed" nor "Possible Duplicate",
// sorted stably by progress, the furthest first (equal ones keep the
// ledger's order, newest first).
class ImportQueueProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ImportQueueProxy(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

} // namespace kestova
