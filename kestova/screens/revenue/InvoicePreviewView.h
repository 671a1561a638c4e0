#pragma once

#include "kestova/screens/common/DocumentPreviewSheet.h"
#include "kestova/screens/revenue/InvoicePreviewModel.h"

#include <memory>

class QMenu;

namespace kestova {

class DataStore;
class ScreenContext;
class StyledButton;

// The invoice preview sheet: the page, and the action bar with "Save to…",
// Print (once the PDF is rendered) and "Export PDF", which offers the PDF to
// the mail app or the PDF viewer.
class InvoicePreviewView : public DocumentPreviewSheet {
    Q_OBJECT
public:
    InvoicePreviewView(DataStore &store, const Invoice &invoice, ScreenContext &context,
                       QWidget *parent = nullptr);
    InvoicePreviewView(std::unique_ptr<InvoicePreviewModel> model, ScreenContext &context,
                       QWidget *parent = nullptr);
    ~InvoicePreviewView() override;

    static constexpr int minimumSide = 520;
    static constexpr int idealWidth = 560;
    static constexpr int idealHeight = 760;

    // The size it asks for; the screen may give it less.
    QSize sizeHint() const override { return {idealWidth, idealHeight}; }

    InvoicePreviewModel &model() const { return static_cast<InvoicePreviewModel &>(document()); }

    // ---- parts, for tests ----
    StyledButton *saveButton() const { return m_save; }
    StyledButton *exportButton() const { return m_export; }
    // The menu "Export PDF" opens once the PDF exists: "Email…", "Open in PDF viewer".
    QMenu *shareMenu() const { return m_shareMenu; }

protected:
    void render() override;

private:
    void exportClicked();

    StyledButton *m_save = nullptr;
    StyledButton *m_export = nullptr;
    QMenu *m_shareMenu = nullptr;
};

} // namespace kestova
