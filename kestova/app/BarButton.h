#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace kestova {

// The plain painted button of the two bars: an optional symbol and a text in
// one colour, padded, on an optional capsule fill with an optional 1-pixel
// border drawn inside the capsule. Reached with Tab, pressed with Space or
// Return; focus shows as the kit's ring around the capsule.
class BarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BarButton(const QString &text = {}, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol, qreal pixelSize);
    const QString &symbol() const { return m_symbol; }
    void setLabelFont(const QFont &font);
    void setForeground(const QColor &color);
    // An invalid colour draws nothing.
    void setFill(const QColor &color);
    void setBorder(const QColor &color);
    void setPadding(int horizontal, int vertical);
    // Where the bar runs short of room, the button gives up side padding
    // down to this (the full padding otherwise).
    void setMinimumPadding(int horizontal);
    void setSpacing(int spacing);

    const QColor &foreground() const { return m_foreground; }
    const QColor &fill() const { return m_fill; }
    const QColor &border() const { return m_border; }
    const QFont &labelFont() const { return m_font; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void changed();

    QString m_symbol;
    qreal m_symbolSize = 12;
    QFont m_font;
    QColor m_foreground;
    QColor m_fill;
    QColor m_border;
    int m_padH = 0;
    int m_minPadH = -1;
    int m_padV = 0;
    int m_spacing = 5;
};

} // namespace kestova
