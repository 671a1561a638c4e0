/*
 * Places two widgets in a row or a stack, deciding by width. fitsSideBySide is the test that
 * heightForWidth, sizeHint and arrange all share, so the height a layout asks for matches the
 * geometry it is later given. secondShown lets a hidden second widget drop out of every measure.
 */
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
    if (!firstItem())
        return false;
    if (m_secondWidth == equalHalves) {
        const int second = secondItem() ? secondItem()->sizeHint().width() : 0;
        // Each half must hold the wider hint: at 500 wide with a 16 gap, each side gets 242, so
        // both hints must be at most 242.
        return width - m_gap - secondWidthIn(width) >= std::max(firstItem()->sizeHint().width(), second);
    }
    // With a fixed width only the first widget's hint is checked: a 300 hint, a 16 gap and a
    // 200-wide second need 516.
    return width >= firstItem()->sizeHint().width() + m_gap + m_secondWidth;
}

int SideBySideRow::secondWidthIn(int width) const
{
    return m_secondWidth == equalHalves ? (width - m_gap) / 2 : m_secondWidth;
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
        return std::max(preferredHeight(firstItem(), width - m_gap - secondWidthIn(width)),
                        preferredHeight(secondItem(), secondWidthIn(width)));
    // Stacked, the gap sits between the two full-width heights.
    return preferredHeight(firstItem(), width) + m_gap + preferredHeight(secondItem(), width);
}

QSize SideBySideRow::sizeHint() const
{
    int wide = firstItem() ? firstItem()->sizeHint().width() : 0;
    if (secondShown() && m_secondWidth == equalHalves)
        wide = 2 * std::max(wide, secondItem()->sizeHint().width()) + m_gap;
    else if (secondShown())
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
    // The height is 0 here because it depends on the width and comes from heightForWidth.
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
        const int secondWidth = secondWidthIn(w);
        // The first widget takes the leftover pixel of an odd split: 501 less 16 is 485, which
        // gives 242 to the second and 243 to the first.
        const int firstWidth = w - m_gap - secondWidth;
        // Both cards as tall as the taller one, so the row reads as one band.
        const int h = heightForWidth(w);
        firstItem()->setGeometry(QRect(rect.left(), rect.top(), firstWidth, h));
        secondItem()->setGeometry(QRect(rect.left() + firstWidth + m_gap, rect.top(), secondWidth, h));
    } else {
        const int firstHeight = preferredHeight(firstItem(), w);
        firstItem()->setGeometry(QRect(rect.left(), rect.top(), w, firstHeight));
        secondItem()->setGeometry(
            QRect(rect.left(), rect.top() + firstHeight + m_gap, w, preferredHeight(secondItem(), w)));
    }
}

} // namespace kestova
