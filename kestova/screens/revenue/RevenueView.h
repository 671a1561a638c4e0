#pragma once

#include "kestova/screens/revenue/RevenueModel.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

class QLabel;
class QListView;

namespace kestova {

class AdaptiveGrid;
class DataStore;
class ScreenHeader;
class StyledButton;

// One tab of the revenue screen's switch: a capsule filled with the accent
// while selected.
class RevenueTabButton : public QAbstractButton {
    Q_OBJECT
public:
    RevenueTabButton(const QString &title, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The six-month net product revenue bars, each with its amount above and
// its month below; the selected month dark green, the others pale.
class ProductNetBars : public QWidget {
    Q_OBJECT
public:
    explicit ProductNetBars(QWidget *parent = nullptr);
    void setBars(const QList<RevenueModel::Bar> &bars);
    const QList<RevenueModel::Bar> &bars() const { return m_bars; }
    // Where each bar is drawn at the current size.
    QList<QRectF> barRects() const;
    static QColor paleGreen();
    QSize sizeHint() const override { return {320, 170}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<RevenueModel::Bar> m_bars;
};

// The revenue screen: the header with the Products/Invoices switch and the
// tab's primary button, then the products tab (key figures, six-month chart,
// product table) or the invoices tab (key figures, invoice table). A click on
// a row, or Return on the focused row, opens its editor; an invoice row's eye
// button opens the preview and its check mark marks it paid.
class RevenueView : public QWidget {
    Q_OBJECT
public:
    explicit RevenueView(DataStore &store, QWidget *parent = nullptr);
    explicit RevenueView(std::unique_ptr<RevenueModel> model, QWidget *parent = nullptr);
    ~RevenueView() override;

    RevenueModel &model() const { return *m_model; }

    // ---- parts, for tests ----
    QList<RevenueTabButton *> tabButtons() const { return m_tabs; }
    StyledButton *primaryButton() const { return m_primary; }
    QWidget *productsTab() const { return m_productsTab; }
    QWidget *invoicesTab() const { return m_invoicesTab; }
    AdaptiveGrid *productFigures() const { return m_productFigures; }
    AdaptiveGrid *invoiceFigures() const { return m_invoiceFigures; }
    ProductNetBars *chart() const { return m_chart; }
    QListView *productList() const { return m_productList; }
    QListView *invoiceList() const { return m_invoiceList; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void render();
    void fitLists();
    void openRow(QListView *list, const QModelIndex &index, const QPoint *clickAt);

    std::unique_ptr<RevenueModel> m_model;
    QList<RevenueTabButton *> m_tabs;
    StyledButton *m_primary = nullptr;
    ScreenHeader *m_header = nullptr;
    QWidget *m_productsTab = nullptr;
    QWidget *m_invoicesTab = nullptr;
    AdaptiveGrid *m_productFigures = nullptr;
    AdaptiveGrid *m_invoiceFigures = nullptr;
    QWidget *m_netCard = nullptr;
    ProductNetBars *m_chart = nullptr;
    QLabel *m_chartSubtitle = nullptr;
    QListView *m_productList = nullptr;
    QListView *m_invoiceList = nullptr;
};

} // namespace kestova
