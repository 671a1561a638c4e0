#include "kestova/components/TextInput.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace kestova {

QLineEdit *textInput(const QString &text, const QString &placeholder, QWidget *parent)
{
    auto *input = new QLineEdit(parent);
    input->setPlaceholderText(placeholder);
    input->setText(text);
    return input;
}

LongTextInput *longTextInput(const QString &text, const QString &placeholder, QWidget *parent)
{
    auto *input = new LongTextInput(parent);
    input->setPlaceholderText(placeholder);
    input->setText(text);
    return input;
}

LongTextInput::LongTextInput(QWidget *parent) : QLineEdit(parent) {}

LongTextInput::~LongTextInput()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

bool LongTextInput::batches(const QKeyEvent *event) const
{
    // What the line edit would put in as typed text: printable characters,
    // with no modifier that makes the key a command.
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString typed = event->text();
    return !isReadOnly() && inputMask().isEmpty() && !validator() && !(event->modifiers() & commands) &&
           !typed.isEmpty() &&
           std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isPrint(); }) &&
           text().size() + m_waiting.size() >= batchedFrom;
}

void LongTextInput::keyPressEvent(QKeyEvent *event)
{
    if (batches(event)) {
        if (m_waiting.isEmpty()) {
            QMetaObject::invokeMethod(this, &LongTextInput::catchUp, Qt::QueuedConnection);
            // Whatever else reaches the application before then meets the
            // text as typed.
            qApp->installEventFilter(this);
            m_watching = true;
        }
        m_waiting += event->text();
        event->accept();
        return;
    }
    catchUp();
    QLineEdit::keyPressEvent(event);
}

bool LongTextInput::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::FocusOut:
    case QEvent::Hide:
        catchUp();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

bool LongTextInput::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key reaches the window first, then the widget with the
        // keyboard: keys to this field wait their turn in keyPressEvent,
        // a key to another widget meets the text as typed.
        if (watched != this && watched->isWidgetType())
            catchUp();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Close:
        catchUp();
        break;
    default:
        break;
    }
    return false;
}

void LongTextInput::catchUp()
{
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    if (m_waiting.isEmpty())
        return;
    // One insertion of all of them, as typing them one by one would have
    // left the text: the first replaces the selection, the others follow.
    insert(std::exchange(m_waiting, QString()));
}

} // namespace kestova
