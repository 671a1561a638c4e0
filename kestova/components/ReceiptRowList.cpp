/*
 * A QListView set up as a fixed-height, non-scrolling, non-selecting list. Its row behaviour comes
 * from the delegate, which paints each row and also maps a point inside a row to a part number;
 * the list uses that mapping for clicks and tool tips. Key bindings are tried in the order they
 * were added against the current row, and the first intent that returns true takes the key.
 */
#include "kestova/components/ReceiptRowList.h"

#include "kestova/components/ReceiptRowDelegate.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace kestova {

ReceiptRowList::ReceiptRowList(QAbstractItemModel *model, ReceiptRowDelegate *delegate, QWidget *parent)
    : QListView(parent), m_delegate(delegate)
{
    setModel(model);
    // Reparented so that the list deletes the delegate.
    delegate->setParent(this);
    setItemDelegate(delegate);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void ReceiptRowList::bindKey(QKeyCombination keys, KeyIntent intent)
{
    m_keys.append({keys, std::move(intent)});
}

void ReceiptRowList::fitRows()
{
    // rowCount times the delegate's fixed row height; for example, 5 rows of 72 give 360. Nothing
    // here reacts to row changes, so call it again after the model grows or shrinks.
    setFixedHeight(model()->rowCount() * m_delegate->rowHeight());
}

void ReceiptRowList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        for (const auto &[keys, intent] : m_keys) {
            // The combination must match exactly, modifiers included. An intent returning false
            // lets later bindings try, then the list's own handling.
            if (keys == event->keyCombination() && intent(current)) {
                event->accept();
                return;
            }
        }
    }
    QListView::keyPressEvent(event);
}

void ReceiptRowList::mouseMoveEvent(QMouseEvent *event)
{
    emit pointerOver(indexAt(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

void ReceiptRowList::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // Acts on release, ignores part 0, and still passes the event on so the base class keeps its
    // current-index handling.
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const int part = m_delegate->partUnder(visualRect(index), index, at);
        if (part != 0)
            emit partClicked(index, part);
    }
    QListView::mouseReleaseEvent(event);
}

bool ReceiptRowList::viewportEvent(QEvent *event)
{
    // Leaving the viewport reports an invalid index so hover state can clear.
    if (event->type() == QEvent::Leave)
        emit pointerOver(QModelIndex());
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip =
        index.isValid()
            ? m_delegate->toolTipOf(m_delegate->partUnder(visualRect(index), index, help->pos()), index)
            : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport());
    // Tool tip events are always consumed here, and an empty tip hides any tip on screen.
    return true;
}

} // namespace kestova
