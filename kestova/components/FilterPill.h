#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kestova {

// A capsule toggle of a filter row: filled with the accent while active,
// white with a thin border otherwise. It keeps no state of its own: the owner
// sets `active`, and a click (also on the active pill) only emits clicked().
class FilterPill : public QAbstractButton {
    Q_OBJECT
public:
    FilterPill(const QString &label, bool active, QWidget *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);

    QColor fillColor() const;
    QColor textColor() const;
    // Invalid for the active pill, which has no border.
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int paddingH = 15;
    static constexpr int paddingV = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return and Enter press it, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateFont();

    bool m_active;
};

} // namespace kestova
