#pragma once

#include "kestova/screens/transactions/TxColumn.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

namespace kestova {

// One column title of the list's header band: upper case, dark for the sort
// column with its arrow, muted for the others. A click anywhere in the cell
// clicks it.
class TxHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    TxHeaderButton(TxColumn column, QWidget *parent = nullptr);

    TxColumn column() const { return m_column; }
    bool isSortColumn() const { return m_sorted; }
    bool ascending() const { return m_ascending; }
    // The arrow's symbol, or empty when this is not the sort column.
    QString arrowSymbol() const;
    void setSort(bool sorted, bool ascending);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TxColumn m_column;
    bool m_sorted = false;
    bool m_ascending = false;
};

// The header band over the rows: six titles laid out like the row cells, on
// the table header tint.
class TxHeaderBand : public QWidget {
    Q_OBJECT
public:
    explicit TxHeaderBand(QWidget *parent = nullptr);

    TxHeaderButton *button(TxColumn column) const { return m_buttons[size_t(column)]; }
    void setSort(TxColumn column, bool ascending);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void columnClicked(TxColumn column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::array<TxHeaderButton *, 6> m_buttons{};
};

} // namespace kestova
