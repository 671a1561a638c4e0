#pragma once

#include "kestova/screens/transactions/TransactionsModel.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QListView;

namespace kestova {

class CardFrame;
class DataStore;
class FilterPill;
class ScreenContext;
class StyledButton;
class TxHeaderBand;

// The transaction list screen: header with Refine and Add, the filter pills
// and the table card (header band, the current page's rows painted by a
// delegate, the pager). The state and every text come from TransactionsModel.
//
// Keys: arrows move between rows, Return opens the row, Page Up and Page Down
// turn the page, Menu or Shift+F10 opens the row menu; Tab reaches the buttons, the pills and the column
// titles.
class TransactionsView : public QWidget {
    Q_OBJECT
public:
    TransactionsView(DataStore &store, ScreenContext &context, QWidget *parent = nullptr);
    // The desktop's own panels.
    explicit TransactionsView(DataStore &store, QWidget *parent = nullptr);
    // Over a model made by the caller (tests give it their own Refine).
    TransactionsView(std::unique_ptr<TransactionsModel> model, ScreenContext &context,
                     QWidget *parent = nullptr);
    ~TransactionsView() override;

    TransactionsModel &model() const { return *m_model; }

    // Puts the keyboard on the rows (the first row when none is current).
    void focusList();

    // ---- parts, for tests ----
    StyledButton *refineButton() const { return m_refine; }
    StyledButton *addButton() const { return m_add; }
    FilterPill *filterPill(TxFilter filter) const { return m_pills[size_t(filter)]; }
    TxHeaderBand *headerBand() const { return m_header; }
    QListView *listView() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    QWidget *pagerBar() const { return m_pager; }
    StyledButton *previousButton() const { return m_previous; }
    StyledButton *nextButton() const { return m_next; }
    QLabel *pageLabel() const { return m_pageText; }
    QLabel *countLabel() const { return m_countText; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void render();
    void openCurrent();
    void showRowMenu(const QModelIndex &index, const QPoint &at);
    void revealCurrentRow();
    void followCurrentRow();

    std::unique_ptr<TransactionsModel> m_model;
    ScreenContext &m_context;
    StyledButton *m_refine = nullptr;
    StyledButton *m_add = nullptr;
    std::array<FilterPill *, 4> m_pills{};
    CardFrame *m_card = nullptr;
    TxHeaderBand *m_header = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_emptyDivider = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_pagerDivider = nullptr;
    QWidget *m_pager = nullptr;
    StyledButton *m_previous = nullptr;
    StyledButton *m_next = nullptr;
    QLabel *m_pageText = nullptr;
    QLabel *m_countText = nullptr;
    // A mouse button is down on the rows.
    bool m_pointerDown = false;
    // The transaction under the keyboard, by id: a change of the ledger
    // lists the rows afresh, and the row edited keeps the keyboard.
    QString m_currentId;
};

} // namespace kestova
