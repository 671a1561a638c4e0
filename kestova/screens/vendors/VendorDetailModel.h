#pragma once

#include "kestova/metrics/VendorSummary.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>

#include <optional>

namespace kestova {

class DataStore;

// The rows of one list of the detail sheet (transactions or invoices): a
// title over a date on the left, an amount (with a status under it for
// invoices) on the right. Rows are kept by position.
class VendorDetailRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1 };
    struct Row {
        QString title;    // category, or invoice number
        QString subtitle; // "Mar 5"
        QString amount;
        QColor amountColor;
        QString status; // invoices only
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

// The vendor detail sheet without its widgets: finds the vendor by id in the
// ledger at every change of vendors, transactions or invoices and works out
// its figures and the transactions and invoices that carry its name.
class VendorDetailModel : public QObject {
    Q_OBJECT
public:
    struct Tile {
        QString label;  // "Total Paid"
        QString symbol; // "arrow.up.right.circle"
        QString value;  // "$1,235"
        bool accent = false;
        QColor tint; // invalid with accent (the theme's accent)
    };
    struct ContactRow {
        QString symbol;
        QString text;
    };

    VendorDetailModel(DataStore &store, QString vendorId, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    const QString &vendorId() const { return m_vendorId; }
    const std::optional<Vendor> &vendor() const { return m_vendor; }
    const std::optional<VendorSummary> &summary() const { return m_summary; }
    // "Contact" once the vendor is gone.
    QString title() const;
    QList<Tile> tiles() const;
    QList<ContactRow> contactRows() const;
    // "TRANSACTIONS (3)"; empty lists have no section.
    QString transactionsTitle() const;
    VendorDetailRows &transactions() { return m_transactions; }
    VendorDetailRows &invoices() { return m_invoices; }

    static inline const QString notFoundText = QStringLiteral("Contact not found");

    // ---- intents ----
    // The editor, or the merge sheet, in this sheet's place.
    void edit();
    void merge();
    void done();

    // ---- rules, public for the tests ----
    static QString invoiceAmount(double total);

signals:
    void changed();
    // The sheet should close.
    void closing();

private:
    void refresh();

    DataStore &m_store;
    QString m_vendorId;
    std::optional<Vendor> m_vendor;
    std::optional<VendorSummary> m_summary;
    VendorDetailRows m_transactions;
    VendorDetailRows m_invoices;
};

} // namespace kestova

Q_DECLARE_METATYPE(kestova::VendorDetailRows::Row)
