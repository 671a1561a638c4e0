#pragma once

#include <QColor>
#include <QWidget>

namespace kestova {

// A thin rounded bar: a light capsule track with a capsule of `color` over
// its leading part. The filled share is clamped to 0…1 when drawn.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    ProgressBar(double fraction, const QColor &color, qreal height, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    QColor color() const { return m_color; }
    void setValue(double fraction, const QColor &color);

    // The share drawn: below 0 as 0, 1 or more as a full bar, NaN as empty.
    static double shownFraction(double fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QColor m_color;
    qreal m_height;
};

} // namespace kestova
