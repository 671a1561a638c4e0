#pragma once

#include "kestova/metrics/MonthPoint.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace kestova {

// Six months of revenue as bars with rounded tops: the selected month in full
// green, the others pale. No y axis; month initials under the bars.
class RevenueBars : public QWidget {
    Q_OBJECT
public:
    explicit RevenueBars(const QList<MonthPoint> &series = {}, QWidget *parent = nullptr);

    const QList<MonthPoint> &series() const { return m_series; }
    void setSeries(const QList<MonthPoint> &series);

    // Full green for the last month (by key), the pale mix for the others.
    static QColor barColor(const QList<MonthPoint> &series, qsizetype index);
    static QColor paleGreen();

    // Where each bar is drawn at the current size.
    QList<QRectF> barRects() const;
    QRectF plotRect() const;

    static constexpr int chartHeight = 150;
    static constexpr qreal barWidthRatio = 0.55;
    static constexpr qreal cornerRadius = 6;

    QSize sizeHint() const override { return QSize(320, chartHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<MonthPoint> m_series;
};

} // namespace kestova
