#pragma once

#include "kestova/components/ReceiptPreviewSheet.h"
#include "kestova/screens/transactions/TransactionDetailModel.h"

#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace kestova {

class DataStore;
class ElidedLabel;
class ReceiptPreviewSheet;
class StyledButton;

// The read-mostly sheet of one transaction: the stored receipt, merchant and
// amount, the foreign-receipt card, the field rows with the status menu, the
// items and the note, and Edit and Delete. The content scrolls, so the sheet
// fits a small window. Escape and the close button close it.
class TransactionDetailView : public QDialog {
    Q_OBJECT
public:
    TransactionDetailView(DataStore &store, Transaction txn, QWidget *parent = nullptr);
    explicit TransactionDetailView(std::unique_ptr<TransactionDetailModel> model, QWidget *parent = nullptr);
    ~TransactionDetailView() override;

    TransactionDetailModel &model() const { return *m_model; }

    // Ideally 420 wide and tall enough for the whole card; the screen may
    // give it less, and the content scrolls.
    QSize sizeHint() const override { return {420, 760}; }

    // ---- parts, for tests ----
    QAbstractButton *closeButton() const { return m_close; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QAbstractButton *receiptCardButton() const { return m_receiptCard; }
    QLabel *merchantLabel() const { return m_merchant; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *conversionLabel() const { return m_conversion; }
    QLabel *deletedLabel() const { return m_deleted; }
    QWidget *foreignCard() const { return m_foreign; }
    QLineEdit *rateInput() const { return m_rate; }
    QAbstractButton *convertButton() const;
    QAbstractButton *keepButton() const;
    QLabel *rateHintLabel() const { return m_rateHint; }
    // The row of a field ("date", "method", "split", "taxAmount", …), or null.
    QWidget *fieldRow(const QString &id) const { return m_rows.value(id); }
    QAbstractButton *statusButton() const { return m_status; }
    QMenu *statusMenu() const;
    QWidget *itemsSection() const { return m_items; }
    QAbstractButton *itemsButton() const { return m_itemsButton; }
    QWidget *itemsTable() const { return m_itemsTable; }
    QLabel *noteLabel() const { return m_note; }
    QAbstractButton *editButton() const;
    QAbstractButton *deleteButton() const;
    QMessageBox *deleteConfirmation() const { return m_confirm; }
    ReceiptPreviewSheet *previewSheet() const { return m_preview; }

    void reject() override;

private:
    void build();
    void render();
    void renderReceiptCard();
    void renderFields();
    void renderItems();
    void renderRate();
    void askToDelete();
    void showPreview(const QString &path);

    std::unique_ptr<TransactionDetailModel> m_model;
    bool m_closing = false;
    QAbstractButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QAbstractButton *m_receiptCard = nullptr;
    QLabel *m_fileTile = nullptr;
    ElidedLabel *m_fileName = nullptr;
    ElidedLabel *m_fileMerchant = nullptr;
    QLabel *m_availabilityIcon = nullptr;
    QLabel *m_availability = nullptr;
    QLabel *m_merchant = nullptr;
    QLabel *m_amount = nullptr;
    QLabel *m_conversion = nullptr;
    QLabel *m_deleted = nullptr;
    QWidget *m_foreign = nullptr;
    QLabel *m_foreignText = nullptr;
    QLineEdit *m_rate = nullptr;
    StyledButton *m_convert = nullptr;
    StyledButton *m_keep = nullptr;
    QLabel *m_rateHint = nullptr;
    QHash<QString, QWidget *> m_rows;
    QHash<QString, QLabel *> m_values;
    QHash<QString, QWidget *> m_dots;
    QWidget *m_categoryValue = nullptr;
    QWidget *m_splitValue = nullptr;
    QWidget *m_deductibleValue = nullptr;
    QAbstractButton *m_status = nullptr;
    QWidget *m_items = nullptr;
    QAbstractButton *m_itemsButton = nullptr;
    QWidget *m_itemsTable = nullptr;
    QLabel *m_note = nullptr;
    StyledButton *m_edit = nullptr;
    StyledButton *m_delete = nullptr;
    QPointer<QMessageBox> m_confirm;
    QPointer<ReceiptPreviewSheet> m_preview;
};

} // namespace kestova
