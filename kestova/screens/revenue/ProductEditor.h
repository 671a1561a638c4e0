/*
 * Declares the product sheet. It owns its ProductEditorModel and exposes it and the seven inputs
 * so callers and tests can drive the form directly. It can be built from the store and an optional
 * product, or from a ready model.
 */
#pragma once

#include "kestova/screens/revenue/ProductEditorModel.h"

#include "kestova/components/EditorSheet.h"

#include <memory>

class QLabel;
class QLineEdit;

namespace kestova {

class DataStore;
class MenuField;

// The sheet that adds, changes or removes a product. Return saves, Escape
// closes without saving.
class ProductEditor : public EditorSheet {
    Q_OBJECT
public:
    // With no existing product, the sheet adds a product; with one, it edits it.
    ProductEditor(DataStore &store, std::optional<Product> existing, QWidget *parent = nullptr);
    // The sheet takes ownership of the model.
    explicit ProductEditor(std::unique_ptr<ProductEditorModel> model, QWidget *parent = nullptr);
    ~ProductEditor() override;

    // The reference stays valid as long as the editor, which owns the model.
    ProductEditorModel &model() const { return *m_model; }
    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *skuInput() const { return m_sku; }
    QLineEdit *platformInput() const { return m_platform; }
    MenuField *kindField() const { return m_kind; }
    QLineEdit *priceInput() const { return m_price; }
    QLineEdit *commissionInput() const { return m_commission; }
    QLineEdit *unitsInput() const { return m_units; }

private:
    // The chrome's callbacks capture this and reach the model through this pointer.
    std::unique_ptr<ProductEditorModel> m_model;
    // These widgets belong to the sheet's widget tree; the pointers here do not own them.
    QLineEdit *m_name = nullptr;
    QLineEdit *m_sku = nullptr;
    QLineEdit *m_platform = nullptr;
    MenuField *m_kind = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_commission = nullptr;
    QLineEdit *m_units = nullptr;
};

} // namespace kestova
