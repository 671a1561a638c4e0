#pragma once

#include "kestova/screens/planning/BudgetEditorModel.h"

#include "kestova/components/EditorSheet.h"

#include <QPointer>

#include <memory>

class QLineEdit;
class QMessageBox;

namespace kestova {

class ComboMenuField;
class DataStore;
class StyledButton;

// The sheet that adds a budget or sets or removes an existing one. Return
// saves (in the category's custom field it takes the typed category first);
// Escape closes without saving. Both removals ask first, with "Cancel" as
// the default answer.
class BudgetEditor : public EditorSheet {
    Q_OBJECT
public:
    BudgetEditor(DataStore &store, std::optional<Budget> existing, QWidget *parent = nullptr);
    explicit BudgetEditor(std::unique_ptr<BudgetEditorModel> model, QWidget *parent = nullptr);
    ~BudgetEditor() override;

    BudgetEditorModel &model() const { return *m_model; }
    // Null when editing.
    ComboMenuField *categoryField() const { return m_category; }
    QLineEdit *limitInput() const { return m_limit; }
    // Null when adding.
    StyledButton *removeButton() const { return m_remove; }
    StyledButton *removeWithSpendButton() const { return m_removeWithSpend; }
    // The open confirmation, or null.
    QMessageBox *confirmation() const { return m_confirm; }

protected:
    bool takeReturn() override;

private:
    void confirm(const QString &title, const QString &message, const QString &action,
                 std::function<void()> onConfirm);

    std::unique_ptr<BudgetEditorModel> m_model;
    ComboMenuField *m_category = nullptr;
    QLineEdit *m_limit = nullptr;
    StyledButton *m_remove = nullptr;
    StyledButton *m_removeWithSpend = nullptr;
    QPointer<QMessageBox> m_confirm;
};

} // namespace kestova
