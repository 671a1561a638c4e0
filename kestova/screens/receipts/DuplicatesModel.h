#pragma once

#include "kestova/model/PendingDuplicate.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kestova {

class DataStore;
struct Transaction;

// One parked receipt as the duplicates list shows it.
struct DuplicateRow {
    QString importId;
    QString merchant;
    // "May duplicate Corner Deli · Mar 5, 2024 · $12.50"; none when the
    // earlier transaction is gone.
    std::optional<QString> duplicateLine;
    QString amount;
};

// The parked receipts for the painting delegate, newest first.
class DuplicateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ImportIdRole = Qt::UserRole + 1, MerchantRole, DuplicateLineRole, AmountRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<DuplicateRow> rows);
    const QList<DuplicateRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<DuplicateRow> m_rows;
};

// The possible-duplicates screen without its widgets: the parked receipts
// beside the transactions they may duplicate, with preview, Keep and Delete.
class DuplicatesModel : public QObject {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Possible Duplicates");
    static inline const QString subtitle = QStringLiteral(
        "Receipts that may already be in your ledger \u2014 review each and keep or delete it.");
    static inline const QString emptyText = QStringLiteral("No duplicates to review");
    static inline const QString unavailableToast =
        QStringLiteral("Original file not available \u2014 re-import to preview");

    explicit DuplicatesModel(DataStore &store, QObject *parent = nullptr);

    DuplicateListModel &rows() { return m_rows; }
    bool empty() const { return m_rows.rowCount() == 0; }

    // ---- intents, by the parked receipt's import id ----
    void preview(const QString &importId);
    void keep(const QString &importId);
    void remove(const QString &importId);

    // ---- rules, public for the tests ----
    static DuplicateRow rowOf(const PendingDuplicate &pending, const Transaction *original);
    static QList<DuplicateRow> rowsOf(const QList<PendingDuplicate> &pending, const QList<Transaction> &txns);

signals:
    void changed();
    void previewRequested(const QString &path);

private:
    void sync();

    DataStore &m_store;
    DuplicateListModel m_rows;
};

} // namespace kestova
