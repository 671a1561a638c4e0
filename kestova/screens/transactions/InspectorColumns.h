#pragma once

#include "kestova/screens/transactions/OCRInspectorModel.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kestova {

class ElidedLabel;

// The pieces of the extraction inspector's column area.

// The 8-pixel grip between two columns: a one-pixel line, the left-right
// resize cursor, and a drag that starts once the pointer moved 10 pixels.
class InspectorHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int dragThreshold = 10;

    InspectorHandle(int index, QWidget *parent = nullptr);
    int index() const { return m_index; }

signals:
    // The pointer's horizontal travel since the press.
    void dragged(int index, double dx);
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    double m_pressX = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};

// A small turning arc: a column still being read.
class MiniSpinner : public QWidget {
    Q_OBJECT
public:
    explicit MiniSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_timer = 0;
    int m_angle = 0;
};

// One extractor's column: its header (title, "TRUTH", a spinner or the
// agreement) and the thirteen field rows. The language model's rows are
// editors with a confirm button.
class InspectorColumn : public QWidget {
    Q_OBJECT
public:
    InspectorColumn(OCRInspectorModel &model, OCRInspectorModel::Source source, QWidget *parent = nullptr);

    OCRInspectorModel::Source source() const { return m_source; }
    void render();

    // ---- parts, for tests ----
    QLabel *truthBadge() const { return m_truthBadge; }
    MiniSpinner *spinner() const { return m_spinner; }
    QLabel *agreementLabel() const { return m_agreement; }
    QWidget *row(const QString &label) const { return m_rows.value(label).cell; }
    ElidedLabel *valueLabel(const QString &label) const { return m_rows.value(label).value; }
    QLineEdit *editor(const QString &label) const { return m_rows.value(label).editor; }
    QToolButton *confirmButton(const QString &label) const { return m_rows.value(label).confirm; }
    QWidget *badge(const QString &label) const { return m_rows.value(label).badge; }
    QLabel *badgeText(const QString &label) const { return m_rows.value(label).badgeText; }
    QList<QWidget *> focusChain() const;

private:
    struct Row {
        QWidget *cell = nullptr;
        ElidedLabel *value = nullptr;
        QLineEdit *editor = nullptr;
        QToolButton *confirm = nullptr;
        QWidget *badge = nullptr;
        QLabel *badgeIcon = nullptr;
        QLabel *badgeText = nullptr;
    };
    QWidget *buildRow(const OCRInspectorModel::FieldSpec &spec);
    void renderRow(const OCRInspectorModel::FieldSpec &spec, Row &row);

    OCRInspectorModel &m_model;
    OCRInspectorModel::Source m_source;
    QLabel *m_truthBadge = nullptr;
    MiniSpinner *m_spinner = nullptr;
    QLabel *m_agreement = nullptr;
    QHash<QString, Row> m_rows;
};

// Lays the shown columns and their handles side by side at the widths the
// model's shares give; the 60-pixel floor may make them wider than the area.
class InspectorColumnArea : public QWidget {
    Q_OBJECT
public:
    // Five columns in order (receipt, regex, FM, nelka, raw) and the four
    // handles after the first four.
    InspectorColumnArea(OCRInspectorModel &model, QList<QWidget *> columns, QWidget *parent = nullptr);

    InspectorHandle *handle(int index) const { return m_handles.value(index); }
    QWidget *columnWidget(int index) const { return m_columns.value(index); }
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    OCRInspectorModel &m_model;
    QList<QWidget *> m_columns;
    QList<InspectorHandle *> m_handles;
};

} // namespace kestova
