#pragma once

#include <QColor>
#include <QWidget>

namespace kestova {

// A coloured rounded square with a white letter (or two) over it, as given.
class InitialChip : public QWidget {
    Q_OBJECT
public:
    InitialChip(const QString &initial, const QString &colorHex, qreal size = 38, QWidget *parent = nullptr);

    QString initial() const { return m_initial; }
    QColor fill() const { return m_fill; }
    qreal chipSize() const { return m_size; }
    qreal cornerRadius() const { return m_size * 0.29; }
    qreal letterSize() const { return m_size * 0.4; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initial;
    QColor m_fill;
    qreal m_size;
};

} // namespace kestova
