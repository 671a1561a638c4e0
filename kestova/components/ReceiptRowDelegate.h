#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

namespace kestova {

// Paints the rows of a receipt list (the import queue, the possible
// duplicates) one way: inset 20 by 14, the receipt's 38 × 46 thumbnail tile
// at the leading edge, its text lines beside it, its amount and the row's
// own items at the trailing edge; a divider along the top of every row but
// the first, and the focus ring on the current row of a focused list. A
// derived delegate lays its row out with Layout and paints its content with
// the helpers here; ReceiptRowList asks it which part of a row is where.
class ReceiptRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int insetH = 20;
    static constexpr int insetV = 14;
    static constexpr int spacing = 14;

    // A row's frame: items are taken off its trailing edge, each centred on
    // the row's middle, and the text column is what is left after the
    // thumbnail.
    class Layout {
    public:
        explicit Layout(const QRect &row);
        // An item `width` × `height` off the trailing end, `gap` before the next.
        QRect takeTrailing(int width, int height, int gap = spacing);
        // The amount's cell, with the least space (8) before the text column.
        QRect takeAmount(const QString &amount);
        QRect thumbnail() const;
        QRect text() const;

    private:
        QRect m_inner;
        int m_right;
    };

    // One line of the text column: a text elided to the column, or a band
    // of `height` drawn by the delegate itself (empty text).
    struct Line {
        QString text;
        QFont font;
        QColor color;
        Qt::TextElideMode elide = Qt::ElideRight;
        int spaceAbove = 0;
        int height = 0; // the font's line height when 0
    };

    int rowHeight() const { return m_rowHeight; }
    // The part of a row under `at` (0 for none) in the derived delegate's
    // own numbering, and its tool tip.
    virtual int partUnder(const QRect &row, const QModelIndex &index, const QPoint &at) const = 0;
    virtual QString toolTipOf(int part, const QModelIndex &index) const = 0;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont amountFont();
    // Whether the row is the current one of a list that has keyboard focus.
    static bool isFocused(const QStyleOptionViewItem &option);

protected:
    ReceiptRowDelegate(int rowHeight, QObject *parent);

    // The row's content; the painter is saved and antialiased, the divider
    // and the focus ring are drawn around it.
    virtual void paintRow(QPainter &painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const = 0;

    // The thumbnail tile with the symbol `symbol` in `color` at its centre.
    static void paintThumbnail(QPainter &painter, const QRect &tile, const QString &symbol,
                               const QColor &color, int iconSize);
    // The lines one under the other, the block centred in `column`; where
    // each line went.
    static QList<QRect> paintLines(QPainter &painter, const QRect &column, const QList<Line> &lines);
    static void paintAmount(QPainter &painter, const QRect &cell, const QString &amount);

private:
    int m_rowHeight;
};

} // namespace kestova
