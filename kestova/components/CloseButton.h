#pragma once

#include <QAbstractButton>

namespace kestova {

// A sheet's close button: an "xmark" on a white 32 × 32 rounded square with
// a 1-point border; Tab reaches it and it shows the focus ring.
class CloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CloseButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestova
