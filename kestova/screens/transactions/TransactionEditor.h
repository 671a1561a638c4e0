#pragma once

#include "kestova/screens/transactions/TransactionEditorModel.h"

#include "kestova/components/EditorSheet.h"

#include <QHash>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMessageBox;

namespace kestova {

class CheckboxToggleStyleCompat;
class ComboMenuField;
class DataStore;
class DateField;
class LabeledField;
class MenuField;
class ReceiptSidePanel;
class ScreenContext;

// The sheet that adds or edits a transaction: the form of
// TransactionEditorModel in the editor frame, with the stored receipt beside
// it when there is one. Return saves (in a combo's custom field it takes the
// value instead); Escape, Cancel and the close button ask "Discard changes?"
// first when something was typed.
class TransactionEditor : public EditorSheet {
    Q_OBJECT
public:
    TransactionEditor(DataStore &store, std::optional<Transaction> existing, ScreenContext &context,
                      QWidget *parent = nullptr);
    TransactionEditor(std::unique_ptr<TransactionEditorModel> model, ScreenContext &context,
                      QWidget *parent = nullptr);
    ~TransactionEditor() override;

    TransactionEditorModel &model() const { return *m_model; }

    // ---- parts, for tests ----
    QLabel *headingLabel() const { return m_heading; }
    QLineEdit *merchantInput() const { return m_merchant; }
    QLineEdit *amountInput() const { return m_amount; }
    DateField *dateField() const { return m_date; }
    ComboMenuField *categoryField() const { return m_category; }
    ComboMenuField *methodField() const { return m_method; }
    CheckboxToggleStyleCompat *deductibleToggle() const { return m_deductible; }
    MenuField *statusField() const { return m_status; }
    QLineEdit *noteInput() const { return m_note; }
    QLineEdit *subtotalInput() const { return m_subtotal; }
    QLineEdit *taxInput() const { return m_tax; }
    QLabel *messageLabel() const { return m_message; }
    // The amber frame and the "Looks right" button of a review key.
    QWidget *reviewFrame(const QString &key) const { return m_marks.value(key); }
    QAbstractButton *looksRightButton(const QString &key) const;
    ReceiptSidePanel *sidePanel() const { return m_side; }
    // The open "Discard changes?" question, or null.
    QMessageBox *discardConfirmation() const;

protected:
    bool closeDecided() const override;

private:
    void build();
    void render();
    QWidget *reviewable(const QString &key, QWidget *content);
    void askToDiscard();

    std::unique_ptr<TransactionEditorModel> m_model;
    ScreenContext &m_context;
    QLabel *m_heading = nullptr;
    QLineEdit *m_merchant = nullptr;
    QLineEdit *m_amount = nullptr;
    DateField *m_date = nullptr;
    ComboMenuField *m_category = nullptr;
    ComboMenuField *m_method = nullptr;
    CheckboxToggleStyleCompat *m_deductible = nullptr;
    MenuField *m_status = nullptr;
    QLineEdit *m_note = nullptr;
    QLineEdit *m_receipt = nullptr;
    QLineEdit *m_invoice = nullptr;
    QLineEdit *m_subtotal = nullptr;
    QLineEdit *m_tax = nullptr;
    LabeledField *m_taxField = nullptr;
    QLineEdit *m_city = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_federal = nullptr;
    QLabel *m_message = nullptr;
    ReceiptSidePanel *m_side = nullptr;
    QHash<QString, QWidget *> m_marks;
    QPointer<QMessageBox> m_discard;
};

} // namespace kestova
