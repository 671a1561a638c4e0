/*
 * Declares the widget side of the contact editor. The sheet owns its VendorEditorModel outright
 * and keeps raw pointers to each input so callers can reach them. Either constructor may be used:
 * one builds the model from a store and an optional contact, the other takes a model built
 * elsewhere.
 */
#pragma once

#include "kestova/screens/vendors/VendorEditorModel.h"

#include "kestova/components/EditorSheet.h"

#include <memory>

class QLineEdit;

namespace kestova {

class MenuField;

// The contact form sheet: name and Vendor ID side by side, the type menu,
// e-mail, phone, address, website and notes. Return saves, Escape cancels.
class VendorEditor : public EditorSheet {
    Q_OBJECT
public:
    VendorEditor(DataStore &store, std::optional<Vendor> existing, QWidget *parent = nullptr);
    // Takes ownership of a model that has already been built.
    explicit VendorEditor(std::unique_ptr<VendorEditorModel> model, QWidget *parent = nullptr);
    ~VendorEditor() override;

    // Dereferences without a check, so m_model must be set.
    VendorEditorModel &model() const { return *m_model; }
    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *internalIdInput() const { return m_internalId; }
    MenuField *typeField() const { return m_type; }
    QLineEdit *emailInput() const { return m_email; }
    QLineEdit *phoneInput() const { return m_phone; }
    QLineEdit *addressInput() const { return m_address; }
    QLineEdit *websiteInput() const { return m_website; }
    QLineEdit *notesInput() const { return m_notes; }

private:
    std::unique_ptr<VendorEditorModel> m_model;
    // The input pointers stay null until the sheet builds its widgets.
    QLineEdit *m_name = nullptr;
    QLineEdit *m_internalId = nullptr;
    MenuField *m_type = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_website = nullptr;
    QLineEdit *m_notes = nullptr;
};

} // namespace kestova
