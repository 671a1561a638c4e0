#pragma once

#include "kestova/screens/revenue/RevenueModel.h"

#include <QList>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QWidget>

namespace kestova {

// One column of the revenue tables: a fixed width, or flexible (width 0)
// taking what the fixed ones leave.
struct GridColumn {
    QString header;
    qreal width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

namespace RevenueColumns {

constexpr qreal spacing = 8;
constexpr int rowPaddingH = 20;

// Product, Price, Units, Gross, Commission, Net.
const QList<GridColumn> &products();
// Invoice, Client, Issued, Due, Amount, Status, Actions.
const QList<GridColumn> &invoices();
// The cells of `columns` across `content`, left to right.
QList<QRectF> cells(const QList<GridColumn> &columns, const QRectF &content);

} // namespace RevenueColumns

// The header row of a revenue table: each column's name upper-cased in
// 11-pixel semibold grey, in the column's alignment.
class ColumnHeaderRow : public QWidget {
    Q_OBJECT
public:
    ColumnHeaderRow(const QList<GridColumn> &columns, QWidget *parent = nullptr);
    const QList<GridColumn> &columns() const { return m_columns; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<GridColumn> m_columns;
};

// Paints a product row: a divider on top, then the product's chip, name,
// kind pill and SKU, and its month's figures.
class ProductRowDelegate : public QStyledItemDelegate {
public:
    ProductRowDelegate(RecordTableModel<RevenueModel::ProductLine> &rows, QObject *parent = nullptr);
    static int rowHeight();
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    RecordTableModel<RevenueModel::ProductLine> &m_rows;
};

// Paints an invoice row: a divider on top, then number, client, dates,
// amount, status pill and the preview and mark-paid buttons.
class InvoiceRowDelegate : public QStyledItemDelegate {
public:
    InvoiceRowDelegate(RecordTableModel<RevenueModel::InvoiceLine> &rows, QObject *parent = nullptr);
    static int rowHeight();
    // What a click at `pos` inside a row drawn in `rowRect` hits.
    enum class Hit { row, preview, markPaid };
    static Hit hit(const QRect &rowRect, const QPoint &pos, bool canMarkPaid);
    // The two action buttons of a row drawn in `rowRect`; the mark-paid one
    // only when the invoice can be marked paid.
    static QRectF previewButton(const QRect &rowRect, bool canMarkPaid);
    static QRectF markPaidButton(const QRect &rowRect);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The status pill's background and text colours.
    static QColor statusBackground(Invoice::Status status);
    static QColor statusForeground(Invoice::Status status);

private:
    RecordTableModel<RevenueModel::InvoiceLine> &m_rows;
};

} // namespace kestova
