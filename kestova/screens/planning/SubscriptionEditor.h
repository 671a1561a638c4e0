#pragma once

#include "kestova/screens/planning/SubscriptionEditorModel.h"

#include "kestova/components/EditorSheet.h"

#include <memory>

class QLineEdit;

namespace kestova {

class DataStore;
class DateField;
class LabeledField;
class MenuField;

// The sheet that adds, changes or cancels a subscription. Return saves,
// Escape closes without saving; choosing "Custom" shows the interval field
// and puts the caret in it.
class SubscriptionEditor : public EditorSheet {
    Q_OBJECT
public:
    SubscriptionEditor(DataStore &store, std::optional<Subscription> existing, QWidget *parent = nullptr);
    explicit SubscriptionEditor(std::unique_ptr<SubscriptionEditorModel> model, QWidget *parent = nullptr);
    ~SubscriptionEditor() override;

    SubscriptionEditorModel &model() const { return *m_model; }
    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *planInput() const { return m_plan; }
    QLineEdit *amountInput() const { return m_amount; }
    MenuField *frequencyField() const { return m_frequency; }
    LabeledField *customField() const { return m_customField; }
    QLineEdit *customInput() const { return m_custom; }
    DateField *startField() const { return m_start; }

private:
    void render();

    std::unique_ptr<SubscriptionEditorModel> m_model;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_plan = nullptr;
    QLineEdit *m_amount = nullptr;
    MenuField *m_frequency = nullptr;
    LabeledField *m_customField = nullptr;
    QLineEdit *m_custom = nullptr;
    DateField *m_start = nullptr;
};

} // namespace kestova
