#pragma once

#include <QColor>
#include <QWidget>

namespace kestova {

// One line of text that shrinks down to `minimumScale` of its font size when
// it does not fit, and only then is cut short with an ellipsis.
class ShrinkingLabel : public QWidget {
    Q_OBJECT
public:
    ShrinkingLabel(const QString &text, const QFont &font, const QColor &color, qreal minimumScale = 0.6,
                   QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }

    // The scale a text of `textWidth` at full size is drawn at in `room`.
    static qreal fittedScale(qreal textWidth, qreal room, qreal minimumScale);

    // What is drawn at the current width.
    QFont shownFont() const;
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    qreal m_minimumScale;
};

} // namespace kestova
