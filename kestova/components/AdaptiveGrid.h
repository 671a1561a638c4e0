#pragma once

#include "kestova/components/ArrangedLayout.h"

namespace kestova {

// A grid of as many equal columns of at least `minimumColumnWidth` as fit its
// width (never fewer than one), filled row by row in the order the widgets
// were added. Each row is as tall as its tallest cell; the cells of a row
// share that height.
class AdaptiveGrid : public ArrangedLayout {
    Q_OBJECT
public:
    AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget *parent = nullptr);

    // Deletes every cell.
    void clear();
    QList<QWidget *> cells() const { return widgets(); }

    int minimumColumnWidth() const { return m_minimumColumnWidth; }
    int columnCount(int width) const;
    int columnCount() const { return columnCount(geometry().width()); }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    void arrange(const QRect &rect) override;

private:
    int m_minimumColumnWidth;
    int m_gap;
};

} // namespace kestova
