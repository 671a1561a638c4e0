/*
 * Declares the dashboard widget, which owns its OverviewModel and keeps plain pointers to the
 * widgets it builds once and refills on every change of the model.
 */
#pragma once

#include "kestova/screens/overview/OverviewModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestova {

class AdaptiveGrid;
class CashFlowChart;
class DataStore;
class RevenueBars;
class ScreenContext;
class SideBySideRow;
class SpendDonut;

// The dashboard: greeting, the four key-figure cards and the chart, list and
// insight cards of the selected month, drawn from OverviewModel.
class OverviewView : public QWidget {
    Q_OBJECT
public:
    // Builds the model from the context's clock.
    OverviewView(DataStore &store, ScreenContext &context, QWidget *parent = nullptr);
    // The desktop's clock.
    explicit OverviewView(DataStore &store, QWidget *parent = nullptr);
    // Takes ownership of the model; the other constructors end here.
    OverviewView(std::unique_ptr<OverviewModel> model, QWidget *parent = nullptr);
    ~OverviewView() override;

    // Valid for the view's lifetime, since the view owns the model.
    OverviewModel &model() const { return *m_model; }

    // ---- parts, for tests ----
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    AdaptiveGrid *kpiGrid() const { return m_kpis; }
    SideBySideRow *chartRowOne() const { return m_rowOne; }
    SideBySideRow *chartRowTwo() const { return m_rowTwo; }
    CashFlowChart *cashFlowChart() const { return m_cashFlow; }
    SpendDonut *spendDonut() const { return m_donut; }
    // Shown instead of the donut and category list when the month has no spend.
    QWidget *spendEmptyState() const { return m_spendEmpty; }
    QWidget *categoryList() const { return m_categories; }
    RevenueBars *revenueBars() const { return m_revenueBars; }
    QLabel *revenueTotalLabel() const { return m_revenueTotal; }
    QWidget *renewalList() const { return m_renewals; }
    QLabel *insightsTitleLabel() const { return m_insightsTitle; }
    QWidget *insightList() const { return m_insights; }
    QPushButton *viewAllButton() const { return m_viewAll; }
    QPushButton *openInsightsButton() const { return m_openInsights; }

protected:
    // Resets the greeting title each time the view is shown.
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QWidget *buildCashFlowCard();
    QWidget *buildSpendCard();
    QWidget *buildRevenueCard();
    QWidget *buildRenewalsCard();
    QWidget *buildInsightsCard();
    // Rewrites every widget from the model; connected to OverviewModel::changed.
    void render();

    // Owned here; the deferred button actions hold only a QPointer to it, so they skip the call
    // once it is destroyed.
    std::unique_ptr<OverviewModel> m_model;

    // Every widget pointer below stays null until build() runs in the constructor.
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    AdaptiveGrid *m_kpis = nullptr;
    SideBySideRow *m_rowOne = nullptr;
    SideBySideRow *m_rowTwo = nullptr;
    CashFlowChart *m_cashFlow = nullptr;
    SpendDonut *m_donut = nullptr;
    QWidget *m_spendEmpty = nullptr;
    QWidget *m_categories = nullptr;
    RevenueBars *m_revenueBars = nullptr;
    QLabel *m_revenueTotal = nullptr;
    QWidget *m_renewals = nullptr;
    QLabel *m_insightsTitle = nullptr;
    QWidget *m_insights = nullptr;
    QPushButton *m_viewAll = nullptr;
    QPushButton *m_openInsights = nullptr;
};

} // namespace kestova
