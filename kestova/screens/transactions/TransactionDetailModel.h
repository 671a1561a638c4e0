#pragma once

#include "kestova/model/ImportRecord.h"
#include "kestova/model/Transaction.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kestova {

class DataStore;

// The transaction detail sheet without its widgets: what it shows of the
// transaction as the ledger holds it now (falling back to the copy it was
// opened with), the receipt card, the foreign-receipt conversion, the field
// rows, the items and the note, and the status change, Edit and Delete.
class TransactionDetailModel : public QObject {
    Q_OBJECT
public:
    // How a field row shows its value.
    enum class RowKind { text, money, category, splitMethod, status, deductible };

    struct TenderLine {
        QString method;
        QString amount; // empty when the tender has no amount
    };

    struct FieldRow {
        RowKind kind = RowKind::text;
        // "date", "category", "method", "split", "status", "deductible",
        // "receiptNumber", "invoiceNumber", "subtotal", "cityTax", "stateTax",
        // "federalTax", "taxAmount".
        QString id;
        QString label;
        QString value;
        // The amber "not sure" dot.
        bool lowConfidence = false;
        QList<TenderLine> tenders; // splitMethod only
    };

    struct ReceiptCard {
        QString name;
        QString merchant;
        std::optional<QString> storedPath;
        // A regular file inside the receipts folder is at the stored path.
        bool present = false;
        QString fileSymbol;
        QString availabilitySymbol;
        QString availabilityText;
    };

    struct ItemLine {
        bool isNote = false;
        QString sku; // "—" when empty
        QString description;
        QString quantity;
        QString unitPrice;
        QString total;
    };

    static inline const QString lowConfidenceHelp =
        QStringLiteral("The scanner wasn't sure about this value \u2014 open Edit to confirm it");
    static inline const QString deletedNotice = QStringLiteral("This transaction was deleted.");
    static inline const QString rateHint = QStringLiteral("Enter a rate like 1.08");
    static inline const QString noPathToast =
        QStringLiteral("Original file not available \u2014 re-import to preview");
    static inline const QString elsewhereToast =
        QStringLiteral("File only available on the device where it was imported");

    TransactionDetailModel(DataStore &store, Transaction txn, QObject *parent = nullptr);
    ~TransactionDetailModel() override;

    DataStore &store() const { return m_store; }
    // The ledger's transaction with the sheet's id, or the opened copy when
    // the ledger no longer holds it.
    const Transaction &displayedTxn() const { return m_displayed; }
    // The transaction is no longer in the ledger: nothing may change it.
    bool isDeleted() const { return m_deleted; }
    QString sheetId() const;

    // ---- header block ----
    QString merchant() const { return m_displayed.merchant; }
    QString amountText() const;
    bool amountIsIncome() const { return m_displayed.amount > 0; }
    // "Converted from −€42.50 @ 1.08" once a conversion was made.
    std::optional<QString> conversionLine() const;

    // ---- receipt card ----
    std::optional<ReceiptCard> receiptCard() const;
    // A click on the card: the preview when the file is present, otherwise a
    // toast saying why not.
    void openReceipt();
    const std::optional<QString> &previewPath() const { return m_previewPath; }
    void previewClosed();

    // ---- foreign receipt ----
    bool foreignCardShown() const;
    QString foreignExplanation() const;
    const QString &rateText() const { return m_rateText; }
    void setRateText(const QString &text) { m_rateText = text; }
    // The typed rate, when it is one number (a comma reads as the point).
    static std::optional<double> parseRate(const QString &text);
    // The rate can be applied: finite, above 0, and the converted amount
    // stays a storable number.
    bool convertEnabled() const;
    // Shown under the rate field while the typed text is no usable rate.
    bool rateHintShown() const { return !m_rateText.isEmpty() && !convertEnabled(); }
    // What the hint says: how a rate is typed, or why a typed number is
    // refused (it makes the amount too large, or rounds it to zero).
    QString rateHintText() const;
    void convert();
    void keepAsIs();

    // ---- fields ----
    QList<FieldRow> fieldRows() const;
    // "Needs Attention" or the raw status.
    QString statusPillText() const;
    void setStatus(Transaction::Status status);

    // ---- items and note ----
    bool itemsShown() const { return !m_displayed.lineItems.isEmpty(); }
    bool itemsExpanded() const { return m_itemsExpanded; }
    void toggleItems();
    QString itemCountText() const;
    QList<ItemLine> itemLines() const;
    static QString quantityText(double quantity);
    QString noteText() const;

    // ---- footer ----
    bool actionsEnabled() const { return !m_deleted; }
    QString deleteMessage() const;
    // Closes this sheet and opens the editor on the same transaction.
    void edit();
    void deleteTransaction();
    void close();

signals:
    void changed();
    void previewRequested(const QString &path);
    void closing();

private:
    void refresh();

    DataStore &m_store;
    Transaction m_txn;
    Transaction m_displayed;
    bool m_deleted = false;
    std::optional<QString> m_previewPath;
    QString m_rateText;
    bool m_itemsExpanded = false;
};

} // namespace kestova
