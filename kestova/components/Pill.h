#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

namespace kestova {

// A one-line capsule label: text in `fg` on a `bg` capsule, padded by hPad and
// vPad. A text too long for its room is shortened with an ellipsis. Without
// colours or font it is a neutral 12-pixel semibold pill.
class Pill : public QWidget {
    Q_OBJECT
public:
    explicit Pill(const QString &text, const QColor &bg = {}, const QColor &fg = {},
                  const std::optional<QFont> &font = std::nullopt, qreal hPad = 10, qreal vPad = 3,
                  QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QColor background() const { return m_bg; }
    QColor foreground() const { return m_fg; }
    qreal hPad() const { return m_hPad; }
    qreal vPad() const { return m_vPad; }

    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // For the chips built on the pill: they fix their own looks.
    void setLook(const QString &text, const QColor &bg, const QColor &fg, const QFont &font, qreal hPad,
                 qreal vPad);
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_bg;
    QColor m_fg;
    qreal m_hPad;
    qreal m_vPad;
};

} // namespace kestova
