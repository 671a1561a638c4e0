#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace kestova {

// The on/off switch of the settings rows: a 42 × 24 pill, accent-filled when
// on and "#cdd3df" when off, with a white knob at the trailing end when on.
// It owns no value: a click only emits clicked(); the caller decides and
// passes the value back with setOn(), and the knob slides there in 0.15 s.
// Space and Return click it from the keyboard.
class PillToggle : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QSize trackSize{42, 24};
    static constexpr int knobDiameter = 18;
    static constexpr int knobInset = 3;
    static constexpr int slideMs = 150;
    static inline const char *offColor = "#cdd3df";

    explicit PillToggle(QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // The track colour for the current value.
    QColor trackColor() const;
    // Where the knob's left edge is drawn right now.
    qreal knobX() const;

    QSize sizeHint() const override { return trackSize; }
    QSize minimumSizeHint() const override { return trackSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_on = false;
    // 0 at the leading end, 1 at the trailing end.
    qreal m_position = 0;
    QVariantAnimation m_slide;
};

} // namespace kestova
