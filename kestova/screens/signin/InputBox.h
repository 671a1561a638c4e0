#pragma once

#include <QFrame>
#include <QList>

class QHBoxLayout;
class QLineEdit;

namespace kestova {

// The frame of every text input on the sign-in screens: a white rounded box
// with a thin border; the input inside is drawn plain, inset 13 × 12. The box
// shows the focus ring while its input has the keyboard (a button beside the
// input shows its own).
class InputBox : public QFrame {
    Q_OBJECT
public:
    explicit InputBox(QWidget *parent = nullptr);

    // Puts `input` into the box (borderless, transparent, dark text) and
    // returns it; further widgets can follow in row().
    QLineEdit *addInput(QLineEdit *input, qreal fontSize = 13.5);
    QHBoxLayout *row() const { return m_row; }

    // A captioned input row: the caption in 13-point semibold above the box.
    static QWidget *labelled(const QString &caption, InputBox *box, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    QList<QLineEdit *> m_inputs;
};

} // namespace kestova
