#pragma once

#include "kestova/screens/planning/TaxesModel.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QListView;
class QVBoxLayout;

namespace kestova {

class AdaptiveGrid;
class DataStore;
class SideBySideRow;

// The taxes screen: three key figures, the deductible transactions (an item
// view sized to its rows, 8 until "Show all") and the write-offs per
// category. It only reads.
class TaxesView : public QWidget {
    Q_OBJECT
public:
    explicit TaxesView(DataStore &store, qsizetype previewCount = 8, QWidget *parent = nullptr);
    explicit TaxesView(std::unique_ptr<TaxesModel> model, QWidget *parent = nullptr);
    ~TaxesView() override;

    TaxesModel &model() const { return *m_model; }
    AdaptiveGrid *figures() const { return m_figures; }
    QListView *list() const { return m_list; }
    QLabel *countLabel() const { return m_count; }
    QAbstractButton *expandButton() const { return m_expand; }
    SideBySideRow *cards() const { return m_cards; }
    QWidget *writeOffCard() const { return m_writeOffCard; }
    // Category, amount text and bar fraction of each write-off entry shown.
    struct ShownWriteOff {
        QString category;
        QString amount;
        double fraction = 0;
    };
    QList<ShownWriteOff> shownWriteOffs() const;

private:
    void render();
    void fitList();

    std::unique_ptr<TaxesModel> m_model;
    AdaptiveGrid *m_figures = nullptr;
    SideBySideRow *m_cards = nullptr;
    QWidget *m_band = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_expandDivider = nullptr;
    QAbstractButton *m_expand = nullptr;
    QWidget *m_writeOffCard = nullptr;
    QVBoxLayout *m_writeOffRows = nullptr;
};

} // namespace kestova
