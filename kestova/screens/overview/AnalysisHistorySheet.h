#pragma once

#include "kestova/screens/overview/AnalysisHistoryModel.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>

class QListView;
class QStackedWidget;

namespace kestova {

class DataStore;

// Draws the rows of the history list: a run's header (date, receipts
// updated, a chevron turned while unfolded), a receipt-change card with its
// struck-through old values, or an insight summary row. Heights follow the
// text, which wraps and is never cut.
class AnalysisRunDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Lays the row out at `width`; paints when `painter` is given. Returns the height.
    int layout(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

// The sheet of past analysis runs, newest first: each run unfolds to what it
// changed; "Clear History" empties the record after a confirmation that
// defaults to "Cancel". Window-modal, opened with open(); Escape is "Done".
class AnalysisHistorySheet : public QDialog {
    Q_OBJECT
public:
    AnalysisHistorySheet(DataStore &store, QWidget *parent = nullptr, const QLocale &locale = QLocale(),
                         const QTimeZone &timeZone = QTimeZone::systemTimeZone());
    ~AnalysisHistorySheet() override;

    AnalysisHistoryModel &model() { return m_model; }

    // ---- parts, for tests ----
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *doneButton() const { return m_done; }
    QListView *runList() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    // The open confirmation, or null.
    QMessageBox *confirmation() const;
    QPushButton *confirmClearButton() const { return m_confirmClear; }
    QPushButton *confirmCancelButton() const { return m_confirmCancel; }

    static constexpr int idealWidth = 520;
    static constexpr int idealHeight = 640;

    // The size it asks for; the screen may give it less.
    QSize sizeHint() const override { return {idealWidth, idealHeight}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void askToClear();
    void render();

    AnalysisHistoryModel m_model;
    QPushButton *m_clear = nullptr;
    QPushButton *m_done = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QPointer<QMessageBox> m_confirm;
    QPointer<QPushButton> m_confirmClear;
    QPointer<QPushButton> m_confirmCancel;
};

} // namespace kestova
