#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;

namespace kestova {

// The input box of the form fields: white, corner radius 10, a 1-pixel
// "#dadee7" border inside the edge. Also makes the caption above a field.
class FieldBox : public QFrame {
    Q_OBJECT
public:
    explicit FieldBox(QWidget *parent = nullptr);

    static constexpr qreal radius = 10;
    static constexpr int paddingH = 12;
    static constexpr int paddingV = 10;
    static constexpr int captionSpacing = 6;

    // 12.5-pixel semibold caption in "#6a6f7a".
    static QLabel *makeCaption(const QString &text, QWidget *parent);
    // 14-pixel regular value font.
    static QFont valueFont();
    // Paints the box look into `rect`.
    static void paintBox(QPainter &painter, const QRectF &rect);

    // The box speaks for `input` inside it: it shows the focus ring while
    // the input has focus and is drawn faint while the input is disabled.
    void representInput(QWidget *input);

    // The error look of a field whose text does not read: the border in red.
    void setInvalid(bool invalid);
    bool isInvalid() const { return m_invalid; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_input;
    bool m_invalid = false;
};

} // namespace kestova
