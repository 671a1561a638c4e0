/*
 * Keeps an ordered list of layout items that it owns and leaves their placement to the subclass's
 * arrange. setGeometry calls arrange after QLayout has recorded the rect. Adding or taking an item
 * invalidates the layout, so sizes are asked for again.
 */
#include "kestova/components/ArrangedLayout.h"

#include <QWidget>

#include <algorithm>

namespace kestova {

ArrangedLayout::ArrangedLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

ArrangedLayout::~ArrangedLayout()
{
    // Items still held are deleted here; takeAt hands ownership of an item to its caller.
    qDeleteAll(m_items);
}

void ArrangedLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int ArrangedLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *ArrangedLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *ArrangedLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

void ArrangedLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect);
}

QList<QWidget *> ArrangedLayout::widgets() const
{
    QList<QWidget *> out;
    for (QLayoutItem *item : m_items) {
        if (QWidget *widget = item->widget())
            out.append(widget);
    }
    return out;
}

QList<QLayoutItem *> ArrangedLayout::shownItems() const
{
    QList<QLayoutItem *> out;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            out.append(item);
    }
    return out;
}

int ArrangedLayout::preferredHeight(const QLayoutItem *item, int width)
{
    // An item with height-for-width is asked at this width; any other item falls back to its size
    // hint. Either way the result is raised to the item's minimum height, so a hint of 20 with a
    // minimum of 24 gives 24.
    const int wanted = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(wanted, item->minimumSize().height());
}

} // namespace kestova
