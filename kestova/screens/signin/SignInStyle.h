#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include <array>

class QPushButton;
class QWidget;

// Small building blocks shared by the sign-in screen and its sheets.
namespace kestova::signin {

// A wrapping label that remembers the heights it gave for the last few
// widths: the layouts around it ask again and again for the same widths,
// and each answer lays the whole text out anew. An answer is kept only for
// the text, font and margins it was given for.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Kept {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Kept, 4> m_kept;
    mutable int m_nextKept = 0;
    // What the kept heights were measured for.
    mutable QString m_keptText;
    mutable QFont m_keptFont;
    mutable std::array<int, 8> m_keptLayout{};

    std::array<int, 8> layoutKey() const;
    void forget() const;
};

// Word-wrapped (`wrap`) texts come as a WrappedLabel.
QLabel *text(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
             QWidget *parent = nullptr, bool wrap = false);
// A button drawn as text only (no frame), e.g. "Show" or a link; keyboard
// focus shows as a ring around it.
QPushButton *textButton(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
                        QWidget *parent = nullptr);
void setTextColor(QWidget *widget, const QColor &color);
// An empty widget of fixed height: a gap that can be shown and hidden with its row.
QWidget *gap(int height, QWidget *parent = nullptr);
// A circle of `diameter` filled with `fill`, with `symbol` centred in `ink`.
QLabel *symbolBadge(const QString &symbol, int diameter, int symbolSize, const QColor &fill,
                    const QColor &ink, QWidget *parent = nullptr);
QPixmap symbolPixmap(const QString &symbol, const QColor &tint, int size, qreal dpr);
QLabel *symbolLabel(const QString &symbol, int size, const QColor &tint, QWidget *parent = nullptr);

// User-perceived characters (grapheme clusters), as a person counts them.
int characterCount(const QString &text);
// Exact text equality where canonically equivalent Unicode counts as equal.
bool sameText(const QString &a, const QString &b);
// Without leading and trailing spaces and tabs (line breaks stay).
QString trimmedSpacesAndTabs(const QString &text);

} // namespace kestova::signin
