#include "kestova/components/EditorSheet.h"

#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace kestova {

namespace {

// The Tab stops of one row: the row itself when it takes focus, then the
// controls inside it in the order they were made.
QList<QWidget *> tabStopsOf(QWidget *row)
{
    QList<QWidget *> stops;
    if (!row)
        return stops;
    if ((row->focusPolicy() & Qt::TabFocus) && !row->focusProxy())
        stops.append(row);
    for (QWidget *next = row->nextInFocusChain(); next && next != row; next = next->nextInFocusChain()) {
        if (row->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy() &&
            !stops.contains(next))
            stops.append(next);
    }
    return stops;
}

} // namespace

EditorSheet::EditorSheet(QWidget *parent) : QDialog(parent)
{
    SheetFit::fitWhenShown(this);
}

EditorSheet::~EditorSheet() = default;

void EditorSheet::setUpChrome(EditorChrome::Options options, QWidget *content, const QList<QWidget *> &fields)
{
    setWindowTitle(options.title);
    m_onCancel = options.onCancel;
    m_onSave = options.onSave;
    m_chrome = new EditorChrome(std::move(options), content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chrome);
    setFields(fields);
}

void EditorSheet::setFields(const QList<QWidget *> &fields)
{
    QList<QWidget *> order{m_chrome->closeButton()};
    for (QWidget *row : fields)
        order.append(tabStopsOf(row));
    const qsizetype firstInput = order.size() > 1 ? 1 : -1;
    if (QAbstractButton *remove = m_chrome->deleteButton())
        order.append(remove);
    order << m_chrome->cancelButton() << m_chrome->saveButton();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The sheet opens in its first input, never on the close button.
    if (firstInput > 0 && !isVisible())
        order[firstInput]->setFocus(Qt::OtherFocusReason);
}

void EditorSheet::closeNow()
{
    m_closing = true;
    QDialog::reject();
}

void EditorSheet::reject()
{
    // Escape and the window's close button cancel through the editor, as
    // Cancel does; the shell closing the sheet arrives here once decided.
    if (closeDecided()) {
        QDialog::reject();
        return;
    }
    if (m_onCancel)
        m_onCancel();
}

QSize EditorSheet::sizeHint() const
{
    QSize hint = QDialog::sizeHint();
    hint.setWidth(std::max(hint.width(), m_idealWidth));
    return hint;
}

void EditorSheet::keyPressEvent(QKeyEvent *event)
{
    // Only what no control took arrives here: Return in a text field saves.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!takeReturn() && m_onSave)
            m_onSave();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kestova
