#pragma once

#include "kestova/screens/transactions/OCRInspectorModel.h"

#include <QWidget>

#include <array>
#include <memory>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace kestova {

class DataStore;
class InspectorColumn;
class InspectorColumnArea;
class QLEngineView;

// The extraction inspector window of one transaction: the header with the
// truth picker and the receipt toggle, then five resizable columns (receipt,
// rule parser, language model, Nelka, raw OCR text). State and texts come
// from OCRInspectorModel; loading starts when the window is first shown.
//
// Keys: Tab walks the truth picker, the receipt toggle and the language
// model's fields; Return in a field confirms it; Escape closes the window.
class OCRInspectorWindow : public QWidget {
    Q_OBJECT
public:
    OCRInspectorWindow(DataStore &store, const QString &txnId, QWidget *parent = nullptr);
    explicit OCRInspectorWindow(std::unique_ptr<OCRInspectorModel> model, QWidget *parent = nullptr);
    ~OCRInspectorWindow() override;

    OCRInspectorModel &model() const { return *m_model; }

    // ---- parts, for tests ----
    QLabel *missingLabel() const { return m_missing; }
    QWidget *content() const { return m_content; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *noticeLabel() const { return m_notice; }
    QAbstractButton *truthButton(OCRInspectorModel::Source source) const { return m_truth[size_t(source)]; }
    QAbstractButton *receiptToggle() const { return m_receiptToggle; }
    InspectorColumnArea *columnArea() const { return m_area; }
    InspectorColumn *column(OCRInspectorModel::Source source) const { return m_columns[size_t(source)]; }
    QWidget *receiptPane() const { return m_receiptPane; }
    QLEngineView *receiptPreview() const { return m_preview; }
    QWidget *receiptPlaceholder() const { return m_placeholder; }
    QPlainTextEdit *rawText() const { return m_raw; }
    QLabel *characterCount() const { return m_count; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildReceiptColumn();
    QWidget *buildRawColumn();
    void render();
    void renderValues();

    std::unique_ptr<OCRInspectorModel> m_model;
    QLabel *m_missing = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_notice = nullptr;
    std::array<QAbstractButton *, 3> m_truth{};
    QAbstractButton *m_receiptToggle = nullptr;
    InspectorColumnArea *m_area = nullptr;
    std::array<InspectorColumn *, 3> m_columns{};
    QWidget *m_receiptPane = nullptr;
    QWidget *m_receiptBody = nullptr;
    QLEngineView *m_preview = nullptr;
    QWidget *m_placeholder = nullptr;
    QPlainTextEdit *m_raw = nullptr;
    QLabel *m_count = nullptr;
    QString m_shownRaw;
};

} // namespace kestova
