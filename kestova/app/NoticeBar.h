#pragma once

#include <QWidget>

class QColor;
class QFont;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kestova {

// The frame of the bars that stay across the shell, under the navigation
// bar, while something needs the user (saves failing, the sync folder): the
// warning tint with a line under it, the content as wide as the shell's
// column at most and centred, a warning mark, a column of wrapped texts and
// whatever the bar adds at the end of the row.
class NoticeBar : public QWidget {
    Q_OBJECT
public:
    // The shell's column less its padding on either side.
    static const int contentWidth;

protected:
    // `topPadding` and `bottomPadding` around the content; `textSpacing`
    // between the texts of the column.
    NoticeBar(int topPadding, int bottomPadding, int textSpacing, QWidget *parent);

    // The parent of what the bar adds.
    QWidget *content() const { return m_content; }
    // A wrapped text added to the column, shown as written; `selectable`
    // lets a path in it be read and copied whole.
    QLabel *addText(const QString &text, const QFont &font, const QColor &color, bool selectable);
    // Adds `widget` at the end of the row, after the texts.
    void addTrailing(QWidget *widget, Qt::Alignment alignment);

    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    QHBoxLayout *m_row;
    QVBoxLayout *m_texts;
};

} // namespace kestova
