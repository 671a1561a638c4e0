#pragma once

#include "kestova/components/ArrangedLayout.h"

#include <QPointer>

namespace kestova {

// Two widgets beside each other when they fit, the first taking the free
// width and the second a fixed width (or, with `equalHalves`, each half the
// row), both as tall as the taller; stacked, both full width, when they do
// not. "Fit" means each gets at least its size hint's width. While the second
// is hidden the first takes the row.
class SideBySideRow : public ArrangedLayout {
    Q_OBJECT
public:
    static constexpr int equalHalves = -1;

    SideBySideRow(QWidget *first, QWidget *second, int secondWidth, int spacing, QWidget *parent = nullptr);

    QWidget *first() const { return m_first; }
    QWidget *second() const { return m_second; }
    bool fitsSideBySide(int width) const;
    bool isSideBySide() const { return fitsSideBySide(geometry().width()); }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    void arrange(const QRect &rect) override;

private:
    QLayoutItem *firstItem() const { return itemAt(0); }
    QLayoutItem *secondItem() const { return itemAt(1); }
    bool secondShown() const;
    // The second widget's width beside the first in a row `width` wide.
    int secondWidthIn(int width) const;

    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
    int m_secondWidth;
    int m_gap;
};

} // namespace kestova
