#pragma once

#include "kestova/components/CardSurface.h"
#include "kestova/screens/planning/BudgetsModel.h"

#include <QPoint>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace kestova {

class AdaptiveGrid;
class DataStore;
class ScreenHeader;

// One budget card: click or Return opens it, it can be dragged onto another
// card (its category as plain text) and takes such drops, and Alt+Left/Right
// swaps it with its neighbour.
class BudgetCard : public CardFrame {
    Q_OBJECT
public:
    BudgetCard(BudgetsModel &model, const BudgetsModel::Card &card, QWidget *parent = nullptr);

    const QString &category() const { return m_category; }
    bool isDropTarget() const { return m_dropTarget; }
    // Null when the card has a limit.
    QAbstractButton *setLimitButton() const { return m_setLimit; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDropTarget(bool targeted);

    BudgetsModel &m_model;
    QString m_category;
    QAbstractButton *m_setLimit = nullptr;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dropTarget = false;
};

// The budgets screen: the header with "Add category" and a grid of budget
// cards of the selected month. Seeds the default budgets each time it is shown.
class BudgetsView : public QWidget {
    Q_OBJECT
public:
    explicit BudgetsView(DataStore &store, QWidget *parent = nullptr);
    explicit BudgetsView(std::unique_ptr<BudgetsModel> model, QWidget *parent = nullptr);
    ~BudgetsView() override;

    BudgetsModel &model() const { return *m_model; }
    ScreenHeader *header() const { return m_header; }
    QAbstractButton *addButton() const { return m_add; }
    AdaptiveGrid *grid() const { return m_grid; }
    QList<BudgetCard *> cards() const;
    BudgetCard *card(const QString &category) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    std::unique_ptr<BudgetsModel> m_model;
    ScreenHeader *m_header = nullptr;
    QAbstractButton *m_add = nullptr;
    AdaptiveGrid *m_grid = nullptr;
};

} // namespace kestova
