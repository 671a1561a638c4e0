#include "kestova/components/SideBySideRow.h"

#include <QWidget>

#include <algorithm>

namespace kestova {

SideBySideRow::SideBySideRow(QWidget *first, QWidget *second, int secondWidth, int spacing, QWidget *parent)
    : ArrangedLayout(parent), m_first(first), m_second(second), m_secondWidth(secondWidth), m_gap(spacing)
{
    addWidget(first);
    addWidget(second);
}

bool SideBySideRow::fitsSideBySide(int width) const
{
    return firstItem() && width >= firstItem()->sizeHint().width() + m_gap + m_secondWidth;
}

bool SideBySideRow::secondShown() const
{
    return secondItem() && !secondItem()->isEmpty();
}

int SideBySideRow::heightForWidth(int width) const
{
    if (!firstItem() || !secondItem())
        return 0;
    if (!secondShown())
        return preferredHeight(firstItem(), width);
    if (fitsSideBySide(width))
        return std::max(preferredHeight(firstItem(), width - m_gap - m_secondWidth),
                        preferredHeight(secondItem(), m_secondWidth));
    return preferredHeight(firstItem(), width) + m_gap + preferredHeight(secondItem(), width);
}

QSize SideBySideRow::sizeHint() const
{
    int wide = firstItem() ? firstItem()->sizeHint().width() : 0;
    if (secondShown())
        wide += m_gap + m_secondWidth;
    return QSize(wide, heightForWidth(wide));
}

QSize SideBySideRow::minimumSize() const
{
    int narrow = 0;
    for (QLayoutItem *item : {firstItem(), secondItem()}) {
        if (item)
            narrow = std::max(narrow, item->minimumSize().width());
    }
    return QSize(narrow, 0);
}

void SideBySideRow::arrange(const QRect &rect)
{
    if (!firstItem() || !secondItem())
        return;
    const int w = rect.width();
    // A hidden second widget leaves the whole row to the first.
    if (!secondShown()) {
        firstItem()->setGeometry(QRect(rect.left(), rect.top(), w, preferredHeight(firstItem(), w)));
        return;
    }
    if (fitsSideBySide(w)) {
        const int firstWidth = w - m_gap - m_secondWidth;
        // Both cards as tall as the taller one, so the row reads as one band.
        const int h = heightForWidth(w);
        firstItem()->setGeometry(QRect(rect.left(), rect.top(), firstWidth, h));
        secondItem()->setGeometry(QRect(rect.left() + firstWidth + m_gap, rect.top(), m_secondWidth, h));
    } else {
        const int firstHeight = preferredHeight(firstItem(), w);
        firstItem()->setGeometry(QRect(rect.left(), rect.top(), w, firstHeight));
        secondItem()->setGeometry(
            QRect(rect.left(), rect.top() + firstHeight + m_gap, w, preferredHeight(secondItem(), w)));
    }
}

} // namespace kestova
