#pragma once

#include "kestova/model/Transaction.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestova {

class DataStore;

// The transaction editor without its widgets: the form's texts and choices,
// how they are filled from the edited transaction, the category and method
// lists, the low-confidence marks with "Looks right", and save and delete.
// Amounts are edited without sign; the category decides it ("Revenue" is
// income, every other category an expense).
class TransactionEditorModel : public QObject {
    Q_OBJECT
public:
    // Everything the form edits, compared to tell whether the user changed anything.
    struct Form {
        QString merchant;
        QString amount;
        QDateTime date;
        QString category = QStringLiteral("SaaS & Software");
        QString method = QStringLiteral("Amex \u00b78830");
        bool deductible = true;
        Transaction::Status status = Transaction::Status::Posted;
        QString note;
        QString receiptNumber;
        QString invoiceNumber;
        QString subtotal;
        QString taxAmount;
        QString taxLabel = QStringLiteral("Total Tax");
        QString cityTax;
        QString stateTax;
        QString federalTax;
        QString taxRegion = QStringLiteral("US");
        bool operator==(const Form &) const = default;
    };

    static const QStringList &defaultMethodOptions();
    // The nine budget categories of a new workspace.
    static const QStringList &defaultBudgetCategories();
    // The keys whose rows can carry a low-confidence mark.
    static const QStringList &reviewKeys();

    static inline const QString looksRightText = QStringLiteral("Looks right");
    static inline const QString looksRightHelp =
        QStringLiteral("The scanner wasn't sure about this field \u2014 confirm it's correct");
    static inline const QString discardTitle = QStringLiteral("Discard changes?");
    static inline const QString discardText =
        QStringLiteral("The changes you made to this transaction will be lost.");
    static inline const QString deletedMeanwhile =
        QStringLiteral("This transaction was deleted meanwhile \u2014 nothing was saved.");

    // `existing` is the transaction as it was when the sheet opened; none adds one.
    TransactionEditorModel(DataStore &store, std::optional<Transaction> existing, QObject *parent = nullptr);
    ~TransactionEditorModel() override;

    DataStore &store() const { return m_store; }
    const std::optional<Transaction> &existing() const { return m_existing; }
    bool isNew() const { return !m_existing; }
    // The id of the sheet slot's case this editor stands for.
    QString sheetId() const;

    // ---- the form ----
    const Form &form() const { return m_form; }
    void setMerchant(const QString &text) { m_form.merchant = text; }
    void setAmount(const QString &text) { m_form.amount = text; }
    void setDate(const QDateTime &date) { m_form.date = date; }
    // May switch the layout (revenue hides the category and the toggle).
    void setCategory(const QString &category);
    void setMethod(const QString &method) { m_form.method = method; }
    void setDeductible(bool on) { m_form.deductible = on; }
    void setStatus(Transaction::Status status) { m_form.status = status; }
    void setNote(const QString &text) { m_form.note = text; }
    void setReceiptNumber(const QString &text) { m_form.receiptNumber = text; }
    void setInvoiceNumber(const QString &text) { m_form.invoiceNumber = text; }
    void setSubtotal(const QString &text) { m_form.subtotal = text; }
    void setTaxAmount(const QString &text) { m_form.taxAmount = text; }
    void setCityTax(const QString &text) { m_form.cityTax = text; }
    void setStateTax(const QString &text) { m_form.stateTax = text; }
    void setFederalTax(const QString &text) { m_form.federalTax = text; }
    const QStringList &categoryList() const { return m_categoryList; }
    const QStringList &methodList() const { return m_methodList; }
    // A combo field added a custom entry.
    void setCategoryList(const QStringList &list) { m_categoryList = list; }
    void setMethodList(const QStringList &list) { m_methodList = list; }
    const QMap<QString, double> &reviewConfidence() const { return m_reviewConfidence; }

    // ---- what the sheet shows ----
    QString title() const;
    QString saveLabel() const;
    std::optional<QString> deleteLabel() const;
    bool isRevenue() const { return m_form.category == QStringLiteral("Revenue"); }
    QString heading() const { return isRevenue() ? QStringLiteral("Revenue") : QStringLiteral("Expense"); }
    // The stored receipt of the first import linked to the transaction, when
    // that file exists inside the receipts folder.
    std::optional<QString> receiptPath() const;
    qreal minWidth() const { return receiptPath() ? 960 : 460; }
    // The row of `key` carries the amber mark and "Looks right".
    bool reviewMarked(const QString &key) const;
    // The inline message under the form (an unreadable amount, a vanished
    // transaction); empty when there is none.
    const QString &message() const { return m_message; }
    // The form differs from what it opened with.
    bool isDirty() const { return m_form != m_opened; }

    // ---- intents ----
    // Fills the form when the sheet appears (also run by the constructor).
    void prepareOnAppear();
    void loadExisting();
    void rebuildCategoryList();
    void rebuildMethodList();
    // Removes the mark; for a stored transaction the store records the confirmation.
    void confirmLooksRight(const QString &key);
    // Saves and closes; false (the sheet stays, message() says why) when a
    // money text cannot be read or the transaction is gone.
    bool saveAndClose();
    void deleteAndClose();
    // Cancel, Escape and the close button: asks first when the form changed.
    void requestCancel();
    // The user chose to drop the changes.
    void discardAndClose();

    // The record save would store, or none with message() set.
    std::optional<Transaction> buildRecord();

signals:
    void changed();
    // Ask "Discard changes?"; discardAndClose() on yes.
    void discardConfirmationRequested();
    // The sheet is about to close (saved, deleted or dropped).
    void closing();

private:
    void close();
    QString newTransactionId() const;

    DataStore &m_store;
    std::optional<Transaction> m_existing;
    Form m_form;
    Form m_opened;
    QStringList m_categoryList;
    QStringList m_methodList;
    QMap<QString, double> m_reviewConfidence;
    // Keys confirmed with "Looks right" in this sheet.
    QSet<QString> m_confirmed;
    QString m_message;
};

} // namespace kestova
