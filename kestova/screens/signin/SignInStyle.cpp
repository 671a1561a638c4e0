/*
 * Builds the sign-in screen's labels, text buttons, gaps and symbol images, plus three text
 * helpers for counting, comparing and trimming user input. WrappedLabel keeps up to four
 * heightForWidth answers in a ring and drops them once its text, font or layout settings differ
 * from those recorded at the last reset. That check runs lazily on each query and eagerly on font
 * and style changes. The image builders draw at the application's device pixel ratio, using 1 when
 * no QGuiApplication exists.
 */
#include "kestova/screens/signin/SignInStyle.h"

#include "kestova/components/LinkButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>

namespace kestova::signin {

void setTextColor(QWidget *widget, const QColor &color)
{
    // Three roles are set so labels (WindowText), buttons (ButtonText) and inputs (Text) all take
    // the colour.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

std::array<int, 8> WrappedLabel::layoutKey() const
{
    // Everything besides the text and the font that moves the lines.
    const QMargins m = contentsMargins();
    // Alignment and word wrap are cast to int so all eight settings fit one array, compared with
    // one != in heightForWidth.
    return {m.left(), m.top(), m.right(), m.bottom(), margin(), indent(), int(alignment()), int(wordWrap())};
}

void WrappedLabel::forget() const
{
    // Each slot goes back to width -1, and the next answer is written to slot 0.
    m_kept.fill(Kept{});
    m_nextKept = 0;
    m_keptText = text();
    m_keptFont = font();
    m_keptLayout = layoutKey();
}

int WrappedLabel::heightForWidth(int width) const
{
    // setText sends no change event, so a text change is caught only by this comparison. The
    // members are mutable so this const override can refill them.
    if (m_keptText != text() || m_keptLayout != layoutKey() || m_keptFont != font())
        forget();
    for (const Kept &kept : m_kept) {
        if (kept.width == width)
            return kept.height;
    }
    const int height = QLabel::heightForWidth(width);
    // The oldest slot is overwritten first: after widths 300, 320, 340 and 360, asking for 380
    // replaces the answer for 300 and moves the ring to slot 1.
    m_kept[std::size_t(m_nextKept)] = Kept{width, height};
    m_nextKept = (m_nextKept + 1) % int(m_kept.size());
    return height;
}

void WrappedLabel::changeEvent(QEvent *event)
{
    // Font and style changes reset the answers at once, before QLabel handles the event.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forget();
    QLabel::changeEvent(event);
}

QLabel *text(const QString &text, qreal size, QFont::Weight weight, const QColor &color, QWidget *parent,
             bool wrap)
{
    // Only wrapping labels need the height cache. Plain text keeps user input from being read as
    // markup.
    QLabel *label = wrap ? new WrappedLabel(text, parent) : new QLabel(text, parent);
    label->setFont(Fonts::text(size, weight));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    setTextColor(label, color);
    return label;
}

QPushButton *textButton(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
                        QWidget *parent)
{
    // Keyboard focus shows as the kit's ring around the text; a disabled
    // button fades.
    auto *button = new LinkButton(text, size, parent);
    button->setFont(Fonts::text(size, weight));
    button->setFixedColor(color);
    // Reached with Tab; a click leaves the keyboard in the input beside it.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QWidget *gap(int height, QWidget *parent)
{
    auto *space = new QWidget(parent);
    space->setFixedHeight(height);
    // Width follows the layout, height stays put.
    space->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return space;
}

QPixmap symbolPixmap(const QString &symbol, const QColor &tint, int size, qreal dpr)
{
    // Every symbol but the checkmark comes from IconRegistry unchanged.
    if (symbol != QStringLiteral("checkmark"))
        return IconRegistry::pixmap(symbol, tint, size, dpr);
    // The theme's check is drawn as a filled glyph at small sizes; a stroked
    // tick reads as the symbol.
    QPixmap tick(QSize(size, size) * dpr);
    tick.setDevicePixelRatio(dpr);
    tick.fill(Qt::transparent);
    QPainter painter(&tick);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke scales with the size but never drops below 1.5: size 14 gives 2.0, size 7 would
    // give 1.0 and is raised to 1.5.
    QPen pen(tint, std::max(1.5, size / 7.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const qreal s = size;
    painter.drawPolyline(QList<QPointF>{{s * 0.18, s * 0.54}, {s * 0.42, s * 0.78}, {s * 0.84, s * 0.24}});
    return tick;
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &tint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    label->setPixmap(symbolPixmap(symbol, tint, size, dpr));
    label->setFixedSize(size, size);
    return label;
}

QLabel *symbolBadge(const QString &symbol, int diameter, int symbolSize, const QColor &fill,
                    const QColor &ink, QWidget *parent)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap badge(QSize(diameter, diameter) * dpr);
    badge.setDevicePixelRatio(dpr);
    badge.fill(Qt::transparent);
    {
        QPainter painter(&badge);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(0, 0, diameter, diameter));
        const QPixmap icon = symbolPixmap(symbol, ink, symbolSize, dpr);
        // Centres the symbol: diameter 44 and symbol 18 give an offset of 13 on both axes.
        const qreal offset = (diameter - symbolSize) / 2.0;
        painter.drawPixmap(QPointF(offset, offset), icon);
    }
    auto *label = new QLabel(parent);
    label->setPixmap(badge);
    label->setFixedSize(diameter, diameter);
    return label;
}

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary returns -1 at the end. An "e" followed by a combining accent is one boundary
    // step, so it counts as one character.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool sameText(const QString &a, const QString &b)
{
    // The cheap comparison runs first, and normalising only happens when the raw strings differ,
    // e.g. a precomposed "é" against "e" plus a combining acute.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Unlike QString::trimmed, only spaces and tabs go: " \tab\n " keeps its line break and
    // becomes "ab\n". Text made only of blanks ends with first == last and returns empty.
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

} // namespace kestova::signin
