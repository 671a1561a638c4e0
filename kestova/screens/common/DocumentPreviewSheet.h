#pragma once

#include "kestova/documents/DocumentLayout.h"
#include "kestova/screens/common/DocumentPreviewModel.h"

#include <QColor>
#include <QDialog>

#include <memory>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace kestova {

class ScreenContext;
class StyledButton;

// A document's page laid out at the width it is given, with 24 points
// around it. Paints the same layout as the PDF.
class DocumentPagePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 24;

    // `minimumPageWidth`: the narrowest the page is laid out, whatever the width.
    DocumentPagePreview(DocumentPreviewModel &model, int minimumPageWidth, QWidget *parent = nullptr);

    // Lays the page out again for `width` (the preview's own width) and takes
    // its height.
    void relayout(int width);
    const DocumentLayout &page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DocumentPreviewModel &m_model;
    int m_minimumPageWidth;
    DocumentLayout m_page;
};

// The sheet a document is previewed in, on white: the title row (the title,
// the sheet's own controls, the close button), a divider, the live preview
// in a scroll area, a divider, and the footer the sheet fills with its
// buttons, the print button among them, shown once a file is rendered.
// Renders the document when it first appears; the save and print panels the
// model asks for come from the ScreenContext. Escape and the close button
// close it, emptying the store's sheet slot.
class DocumentPreviewSheet : public QDialog {
    Q_OBJECT
public:
    // What a sheet is called and how its print button looks.
    struct Look {
        QString title;      // the window's and the title row's
        QString printTitle; // the print panel's
        QString sheetName;  // object names of the sheet and of its preview
        QString previewName;
        int minimumPageWidth = 0;
        QColor printIconColor;
    };

    ~DocumentPreviewSheet() override;

    // ---- parts, for tests ----
    QAbstractButton *closeButton() const { return m_close; }
    StyledButton *printButton() const { return m_print; }
    DocumentPagePreview *preview() const { return m_preview; }
    QScrollArea *previewArea() const { return m_area; }

protected:
    DocumentPreviewSheet(std::unique_ptr<DocumentPreviewModel> model, ScreenContext &context,
                         const Look &look, QWidget *parent);

    DocumentPreviewModel &document() const { return *m_model; }
    // Puts `widget` into the title row, before the close button, with
    // `spacingAfter` points after it.
    void addToTitleRow(QWidget *widget, int spacingAfter);
    // The footer row (inset 20 by 14, items 10 points apart), empty but for
    // what the sheet adds; the print button is the sheet's to place.
    QHBoxLayout *footer() const { return m_footer; }
    // Copies the model's state into the widgets; a sheet adds its own and
    // calls this one.
    virtual void render();

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<DocumentPreviewModel> m_model;
    ScreenContext &m_context;
    bool m_appeared = false;
    QHBoxLayout *m_titleRow = nullptr;
    QHBoxLayout *m_footer = nullptr;
    QAbstractButton *m_close = nullptr;
    StyledButton *m_print = nullptr;
    QScrollArea *m_area = nullptr;
    DocumentPagePreview *m_preview = nullptr;
};

} // namespace kestova
