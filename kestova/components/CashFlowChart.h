#pragma once

#include "kestova/components/ChartMath.h"
#include "kestova/metrics/MonthPoint.h"

#include <QList>
#include <QWidget>

namespace kestova {

// Revenue and spend per month as two smooth lines over a soft accent area,
// the latest revenue marked; dollar-thousands on the leading axis with grid
// lines, month initials below. Follows the theme's accent.
class CashFlowChart : public QWidget {
    Q_OBJECT
public:
    explicit CashFlowChart(const QList<MonthPoint> &series = {}, QWidget *parent = nullptr);

    const QList<MonthPoint> &series() const { return m_series; }
    void setSeries(const QList<MonthPoint> &series);

    // The y axis for the current rows.
    ChartMath::Ticks yTicks() const;
    QRectF plotRect() const;
    // Where month i's revenue and spend sit at the current size.
    QPointF revenuePoint(qsizetype index) const;
    QPointF spendPoint(qsizetype index) const;

    static constexpr int minimumChartHeight = 240;
    static constexpr qreal lineWidth = 2.5;
    // A symbol of area 80.
    static qreal markerRadius();

    QSize sizeHint() const override { return QSize(420, minimumChartHeight); }
    QSize minimumSizeHint() const override { return QSize(120, minimumChartHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal yOf(double value) const;
    qreal xOf(qsizetype index) const;

    QList<MonthPoint> m_series;
};

} // namespace kestova
