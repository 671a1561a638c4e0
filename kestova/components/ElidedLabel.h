#pragma once

#include <QColor>
#include <QWidget>

namespace kestova {

// Text cut with an ellipsis where it does not fit: one line, cut at the end
// or in the middle for file names (their start and extension stay); or, with
// a line limit above 1, wrapped at word boundaries over at most that many
// lines, the last one cut at its end. A wrapped label is as tall as the lines
// it shows at its width, so no line is ever cut across.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString &text, const QFont &font, const QColor &color,
                Qt::TextElideMode mode = Qt::ElideRight, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    // At most `lines` lines (1, the default, never wraps).
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maxLines; }
    // What is drawn at the current width, its lines joined by "\n".
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesAt(int width) const;

    QString m_text;
    QColor m_color;
    Qt::TextElideMode m_mode;
    int m_maxLines = 1;
};

} // namespace kestova
