#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QPainter;

namespace kestova {

// Nelka's emblem: eight round petals around a centre disc.
class NelkaLogo : public QWidget {
    Q_OBJECT
public:
    NelkaLogo(qreal size, QColor petalColor, QColor centerColor, QWidget *parent = nullptr);

    // Draws the emblem into the square `bounds` (for document painters too).
    static void paint(QPainter &painter, const QRectF &bounds, const QColor &petalColor,
                      const QColor &centerColor);

    void setPetalColor(const QColor &color);
    QColor petalColor() const { return m_petal; }
    QColor centerColor() const { return m_center; }
    qreal logoSize() const { return m_size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    QColor m_petal;
    QColor m_center;
};

// The emblem in the accent of the day beside the bold product name.
class NelkaWordmark : public QWidget {
    Q_OBJECT
public:
    NelkaWordmark(qreal size, qreal fontSize, const QColor &color, QWidget *parent = nullptr);

    NelkaLogo *logo() const { return m_logo; }
    QLabel *label() const { return m_label; }

private:
    void applyAccent();

    NelkaLogo *m_logo;
    QLabel *m_label;
};

} // namespace kestova
