#pragma once

#include "kestova/documents/DocumentLayout.h"
#include "kestova/screens/overview/ReportsModel.h"

#include <QAbstractButton>
#include <QDialog>

#include <memory>

class QScrollArea;

namespace kestova {

class DataStore;
class ScreenContext;
class StyledButton;

// The live preview of the report: the report page laid out at the width it is
// given, with 24 points around it. Paints the same layout as the PDF.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 24;

    explicit ReportPreview(ReportsModel &model, QWidget *parent = nullptr);

    // Lays the page out again for `width` (the preview's own width) and takes
    // its height.
    void relayout(int width);
    const DocumentLayout &page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReportsModel &m_model;
    DocumentLayout m_page;
};

// One segment of the period picker: a capsule filled with the accent while selected.
class PeriodSegment : public QAbstractButton {
    Q_OBJECT
public:
    PeriodSegment(const QString &title, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The reports sheet: header with the period picker and the close button, the
// live preview, and the footer with Print (once a file is rendered) and
// "Save as PDF". Arrow keys move between periods, Escape closes, Ctrl+S saves
// and Ctrl+P prints. Panels and the printer come from the ScreenContext.
class ReportsView : public QDialog {
    Q_OBJECT
public:
    ReportsView(DataStore &store, ScreenContext &context, QWidget *parent = nullptr);
    ReportsView(std::unique_ptr<ReportsModel> model, ScreenContext &context, QWidget *parent = nullptr);
    ~ReportsView() override;

    ReportsModel &model() const { return *m_model; }

    static constexpr int minimumWidth = 540;
    static constexpr int idealWidth = 620;
    static constexpr int minimumHeight = 600;
    static constexpr int idealHeight = 760;

    // The size it asks for; the screen may give it less.
    QSize sizeHint() const override { return {idealWidth, idealHeight}; }

    // ---- parts, for tests ----
    QList<PeriodSegment *> segments() const { return m_segments; }
    QAbstractButton *closeButton() const { return m_close; }
    StyledButton *printButton() const { return m_print; }
    StyledButton *saveButton() const { return m_save; }
    ReportPreview *preview() const { return m_preview; }
    QScrollArea *previewArea() const { return m_area; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void render();

    std::unique_ptr<ReportsModel> m_model;
    ScreenContext &m_context;
    bool m_appeared = false;

    QList<PeriodSegment *> m_segments;
    QAbstractButton *m_close = nullptr;
    StyledButton *m_print = nullptr;
    StyledButton *m_save = nullptr;
    QScrollArea *m_area = nullptr;
    ReportPreview *m_preview = nullptr;
};

} // namespace kestova
