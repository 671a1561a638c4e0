#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kestova {

// The "xmark" close button of a sheet's title bar: a drawn cross on a small
// rounded square with a 1-pixel border. Sheets differ only in its size,
// corner radius and fill.
class SheetCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    SheetCloseButton(int side, qreal radius, const QColor &fill, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return and Enter press it, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill;
};

} // namespace kestova
