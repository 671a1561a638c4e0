#pragma once

#include <QLineEdit>
#include <QString>

class QWidget;

namespace kestova {

// A one-line text field holding `text`, with `placeholder` shown while empty.
QLineEdit *textInput(const QString &text, const QString &placeholder, QWidget *parent = nullptr);

// A one-line text field for text that may run to many thousands of
// characters (a note). The line is laid out whole again at every change,
// which takes longer the longer the text: once it is long, characters typed
// faster than that are put in together, at the next turn of the event loop,
// so the field keeps up with any typing instead of falling behind by a
// layout per key. Anything else that reaches the application meanwhile (a
// key other than a character, a click, a shortcut, a change of focus, input
// from an input method) puts the waiting characters in first, so it meets
// the text as typed. Below `batchedFrom` characters every key goes in at
// once, as in any line edit.
class LongTextInput : public QLineEdit {
public:
    static constexpr qsizetype batchedFrom = 1000;

    explicit LongTextInput(QWidget *parent = nullptr);
    ~LongTextInput() override;

    // Characters typed but not yet in the text.
    qsizetype waitingCharacters() const { return m_waiting.size(); }
    // Puts the waiting characters in now.
    void catchUp();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool batches(const QKeyEvent *event) const;

    QString m_waiting;
    bool m_watching = false;
};

LongTextInput *longTextInput(const QString &text, const QString &placeholder, QWidget *parent = nullptr);

} // namespace kestova
