#pragma once

#include "kestova/screens/revenue/InvoiceEditorModel.h"

#include "kestova/components/EditorSheet.h"

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace kestova {

class DataStore;
class DateField;
class FieldBox;
class MenuField;

// The sheet that writes or changes a client invoice: number and status,
// client, dates, the line items with their amounts, note and tax rate, and
// the subtotal, tax and total as they are typed. Return saves, Escape closes
// without saving.
class InvoiceEditor : public EditorSheet {
    Q_OBJECT
public:
    InvoiceEditor(DataStore &store, std::optional<Invoice> existing, QWidget *parent = nullptr);
    explicit InvoiceEditor(std::unique_ptr<InvoiceEditorModel> model, QWidget *parent = nullptr);
    ~InvoiceEditor() override;

    static constexpr int idealWidth = 640;

    InvoiceEditorModel &model() const { return *m_model; }
    QLineEdit *numberInput() const { return m_number; }
    MenuField *statusField() const { return m_status; }
    QLineEdit *clientInput() const { return m_client; }
    QLineEdit *emailInput() const { return m_email; }
    DateField *issueField() const { return m_issue; }
    DateField *dueField() const { return m_due; }
    QLineEdit *noteInput() const { return m_note; }
    QLineEdit *taxInput() const { return m_tax; }
    QAbstractButton *addLineButton() const { return m_addLine; }
    QLabel *subtotalLabel() const { return m_subtotal; }
    QLabel *taxLabel() const { return m_taxValue; }
    QWidget *taxRow() const { return m_taxRow; }
    QLabel *totalLabel() const { return m_total; }

    // The widgets of one line, in display order.
    struct LineWidgets {
        QString id;
        QLineEdit *desc = nullptr;
        QLineEdit *qty = nullptr;
        QLineEdit *rate = nullptr;
        FieldBox *qtyBox = nullptr;
        FieldBox *rateBox = nullptr;
        QLabel *amount = nullptr;
        QAbstractButton *remove = nullptr;
    };
    const QList<LineWidgets> &lineWidgets() const { return m_lineWidgets; }

private:
    void rebuildLines();
    void render();
    void chainFields();

    std::unique_ptr<InvoiceEditorModel> m_model;
    QLineEdit *m_number = nullptr;
    MenuField *m_status = nullptr;
    QLineEdit *m_client = nullptr;
    QLineEdit *m_email = nullptr;
    DateField *m_issue = nullptr;
    DateField *m_due = nullptr;
    QVBoxLayout *m_lineRows = nullptr;
    QList<LineWidgets> m_lineWidgets;
    QAbstractButton *m_addLine = nullptr;
    QLineEdit *m_note = nullptr;
    QLineEdit *m_tax = nullptr;
    QLabel *m_subtotal = nullptr;
    QWidget *m_taxRow = nullptr;
    QLabel *m_taxValue = nullptr;
    QLabel *m_total = nullptr;
};

} // namespace kestova
