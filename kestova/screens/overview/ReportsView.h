#pragma once

#include "kestova/screens/common/DocumentPreviewSheet.h"
#include "kestova/screens/overview/ReportsModel.h"

#include <QAbstractButton>

#include <memory>

namespace kestova {

class DataStore;
class ScreenContext;
class StyledButton;

// One segment of the period picker: a capsule filled with the accent while selected.
class PeriodSegment : public QAbstractButton {
    Q_OBJECT
public:
    PeriodSegment(const QString &title, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The reports sheet: the period picker in the title row, the live preview,
// and the footer with Print (once a file is rendered) and "Save as PDF".
// Arrow keys move between periods, Escape closes, Ctrl+S saves and Ctrl+P
// prints.
class ReportsView : public DocumentPreviewSheet {
    Q_OBJECT
public:
    ReportsView(DataStore &store, ScreenContext &context, QWidget *parent = nullptr);
    ReportsView(std::unique_ptr<ReportsModel> model, ScreenContext &context, QWidget *parent = nullptr);
    ~ReportsView() override;

    ReportsModel &model() const { return static_cast<ReportsModel &>(document()); }

    static constexpr int minimumWidth = 540;
    static constexpr int idealWidth = 620;
    static constexpr int minimumHeight = 600;
    static constexpr int idealHeight = 760;

    // The size it asks for; the screen may give it less.
    QSize sizeHint() const override { return {idealWidth, idealHeight}; }

    // ---- parts, for tests ----
    QList<PeriodSegment *> segments() const { return m_segments; }
    StyledButton *saveButton() const { return m_save; }

protected:
    void render() override;

private:
    QList<PeriodSegment *> m_segments;
    StyledButton *m_save = nullptr;
};

} // namespace kestova
