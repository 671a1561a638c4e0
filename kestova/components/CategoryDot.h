/*
 * Declares a fixed-size widget that paints one rounded square in a category's colour. The colour
 * is set at construction, and the size hints and corner radius all derive from the single size
 * value.
 */
#pragma once

#include <QColor>
#include <QWidget>

namespace kestova {

// A small rounded square in the colour of a ledger category.
class CategoryDot : public QWidget {
    Q_OBJECT
public:
    explicit CategoryDot(const QString &category, qreal size = 10, QWidget *parent = nullptr);

    QString category() const { return m_category; }
    QColor fill() const { return m_fill; }
    qreal dotSize() const { return m_size; }
    // A quarter of the side: the default size of 10 gives a radius of 2.5.
    qreal cornerRadius() const { return m_size * 0.25; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_category;
    QColor m_fill;
    qreal m_size;
};

} // namespace kestova
