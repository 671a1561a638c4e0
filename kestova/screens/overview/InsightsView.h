#pragma once

#include "kestova/screens/overview/InsightsModel.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

class QLabel;

namespace kestova {

class AdaptiveGrid;
class AnalysisHistorySheet;
class DataStore;
class StatCard;

// The clickable card of the insights screen that tells when the ledger was
// last analysed and opens the history.
class LastAnalysisCard : public QPushButton {
    Q_OBJECT
public:
    explicit LastAnalysisCard(QWidget *parent = nullptr);

    void setState(const std::optional<QString> &runCount, const std::optional<QString> &lastAnalysis);
    QLabel *dateLabel() const { return m_date; }
    QLabel *runCountLabel() const { return m_runs; }
    QLabel *chevron() const { return m_chevron; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_keyboardFocus = false;
    QLabel *m_runs;
    QLabel *m_chevron;
    QLabel *m_date;
};

// The insights screen: counts, the last analysis and the insight cards of
// the selected month, each with the action that opens the screen it names.
class InsightsView : public QWidget {
    Q_OBJECT
public:
    explicit InsightsView(DataStore &store, QWidget *parent = nullptr);
    InsightsView(std::unique_ptr<InsightsModel> model, QWidget *parent = nullptr);
    ~InsightsView() override;

    InsightsModel &model() const { return *m_model; }

    // ---- parts, for tests ----
    StatCard *transactionsCard() const { return m_transactions; }
    StatCard *categoriesCard() const { return m_categories; }
    LastAnalysisCard *lastAnalysisCard() const { return m_lastAnalysis; }
    AdaptiveGrid *summaryGrid() const { return m_summary; }
    AdaptiveGrid *insightGrid() const { return m_insights; }
    QList<QPushButton *> actionButtons() const;
    // The open history sheet, or null.
    AnalysisHistorySheet *historySheet() const;

private:
    void build();
    void render();
    void openHistory();

    std::unique_ptr<InsightsModel> m_model;
    AdaptiveGrid *m_summary = nullptr;
    StatCard *m_transactions = nullptr;
    StatCard *m_categories = nullptr;
    LastAnalysisCard *m_lastAnalysis = nullptr;
    AdaptiveGrid *m_insights = nullptr;
    QPointer<AnalysisHistorySheet> m_sheet;
};

} // namespace kestova
