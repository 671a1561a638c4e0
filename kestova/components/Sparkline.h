#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

namespace kestova {

// A small trend line. Points live in a fixed 119 × 30 design box (y down)
// scaled to the widget; they are not normalised to their own range, and
// points outside the box are drawn outside it.
class Sparkline : public QWidget {
    Q_OBJECT
public:
    Sparkline(const QList<QPointF> &points, const QColor &color, QWidget *parent = nullptr);

    static constexpr qreal designWidth = 119;
    static constexpr qreal designHeight = 30;

    const QList<QPointF> &points() const { return m_points; }
    QColor color() const { return m_color; }

    // The design points scaled into a frame of `size`.
    static QList<QPointF> scaled(const QList<QPointF> &points, QSizeF size);

    QSize sizeHint() const override { return QSize(80, 22); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QPointF> m_points;
    QColor m_color;
};

// "x,y x,y …" to points; malformed pieces are skipped.
QList<QPointF> sparkPoints(const QString &text);
// The two sample series the dashboard shows: rising and falling.
const QList<QPointF> &sampleSparkUp();
const QList<QPointF> &sampleSparkDown();

} // namespace kestova
