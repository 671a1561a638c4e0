#pragma once

#include "kestova/metrics/CategorySlice.h"

#include <QList>
#include <QWidget>

namespace kestova {

// The month's spend by category as a ring of gapped, slightly rounded
// sectors in the category colours, with the given total in its middle.
class SpendDonut : public QWidget {
    Q_OBJECT
public:
    SpendDonut(const QList<CategorySlice> &cats = {}, double total = 0, QWidget *parent = nullptr);

    const QList<CategorySlice> &cats() const { return m_cats; }
    double total() const { return m_total; }
    void setData(const QList<CategorySlice> &cats, double total);

    QString totalText() const;
    QPointF center() const;
    qreal outerRadius() const;
    qreal innerRadius() const { return outerRadius() * innerRatio; }

    static constexpr int chartHeight = 180;
    static constexpr qreal innerRatio = 0.68;
    static constexpr qreal gap = 1.5;
    static constexpr qreal cornerRadius = 2;

    QSize sizeHint() const override { return QSize(chartHeight, chartHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<CategorySlice> m_cats;
    double m_total;
};

} // namespace kestova
