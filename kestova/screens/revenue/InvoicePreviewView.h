#pragma once

#include "kestova/documents/DocumentLayout.h"
#include "kestova/screens/revenue/InvoicePreviewModel.h"

#include <QDialog>

#include <memory>

class QAbstractButton;
class QMenu;
class QScrollArea;

namespace kestova {

class DataStore;
class ScreenContext;
class StyledButton;

// The invoice page laid out at the width it is given, with 24 points around
// it. Paints the same layout as the PDF.
class InvoicePagePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 24;

    explicit InvoicePagePreview(InvoicePreviewModel &model, QWidget *parent = nullptr);
    void relayout(int width);
    const DocumentLayout &page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InvoicePreviewModel &m_model;
    DocumentLayout m_page;
};

// The invoice preview sheet: the title and close button, the page, and the
// action bar with "Save to…", Print (once the PDF is rendered) and "Export
// PDF", which offers the PDF to the mail app or the PDF viewer. Escape closes.
class InvoicePreviewView : public QDialog {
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

    InvoicePreviewModel &model() const { return *m_model; }

    // ---- parts, for tests ----
    QAbstractButton *closeButton() const { return m_close; }
    StyledButton *saveButton() const { return m_save; }
    StyledButton *printButton() const { return m_print; }
    StyledButton *exportButton() const { return m_export; }
    // The menu "Export PDF" opens once the PDF exists: "Email…", "Open in PDF viewer".
    QMenu *shareMenu() const { return m_shareMenu; }
    InvoicePagePreview *preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void render();
    void exportClicked();

    std::unique_ptr<InvoicePreviewModel> m_model;
    ScreenContext &m_context;
    bool m_appeared = false;
    QAbstractButton *m_close = nullptr;
    StyledButton *m_save = nullptr;
    StyledButton *m_print = nullptr;
    StyledButton *m_export = nullptr;
    QMenu *m_shareMenu = nullptr;
    QScrollArea *m_area = nullptr;
    InvoicePagePreview *m_preview = nullptr;
};

} // namespace kestova
