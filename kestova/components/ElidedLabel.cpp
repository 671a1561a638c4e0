/*
 * Draws a text cut to the label's width, on one line or wrapped over a set number of lines.
 * linesAt turns the text and a width into the lines to show, and shownText, heightForWidth and
 * paintEvent all go through it, so what is painted and the height asked of the layout agree. With
 * one line the text is elided by the label's mode; with more, it is wrapped by QTextLayout, and
 * the last allowed line takes all the remaining text, elided at the right. setMaximumLines
 * switches the size policy, so layouts ask for a height for each width only while the label wraps.
 */
#include "kestova/components/ElidedLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace kestova {

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, const QColor &color, Qt::TextElideMode mode,
                         QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_mode(mode)
{
    setFont(font);
    // An ignored width lets layouts squeeze the label below its text width; elision covers what no
    // longer fits.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text)
{
    // An unchanged text returns early, so no relayout or repaint is queued.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedLabel::setMaximumLines(int lines)
{
    // Any value below 1 is clamped to 1, so 0 or a negative number acts as the single-line
    // default.
    m_maxLines = std::max(1, lines);
    QSizePolicy policy(QSizePolicy::Ignored, m_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QStringList ElidedLabel::linesAt(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    // A width of 0 or less takes this path too, so the text is never laid out with no room.
    if (m_maxLines <= 1 || width <= 0)
        return {metrics.elidedText(m_text, m_mode, width)};
    // Line breaks in the text are kept as breaks between lines.
    QString wrapped = m_text;
    wrapped.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    wrapped.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(wrapped, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3, the first two lines are kept as laid out; when the third is reached,
        // it takes the text from its start to the end, with the line breaks turned into spaces,
        // and is elided to the width.
        if (lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest =
                wrapped.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.append(metrics.elidedText(rest.trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(wrapped.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Callers always get at least one line, even when the layout made none.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

QString ElidedLabel::shownText() const
{
    return linesAt(width()).join(QLatin1Char('\n'));
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The hint asks for the whole text on one line; the ignored horizontal policy makes it only a
    // preference.
    return QSize(metrics.horizontalAdvance(m_text) + 1, metrics.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The least width is one ellipsis character, the smallest thing an elided text can show.
    return QSize(fontMetrics().horizontalAdvance(QString(QChar(0x2026))) + 1, fontMetrics().height());
}

bool ElidedLabel::hasHeightForWidth() const
{
    return m_maxLines > 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    if (m_maxLines <= 1)
        return fontMetrics().height();
    // The height is the number of lines times the line spacing: 2 lines at a spacing of 17 give
    // 34.
    return int(linesAt(width).size()) * fontMetrics().lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    if (m_maxLines <= 1) {
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
        return;
    }
    // The block of lines centred in the label, each line whole.
    const QFontMetrics metrics = fontMetrics();
    const QStringList lines = linesAt(width());
    // Clamped at 0, so a label shorter than its lines starts drawing at its top.
    int y = std::max(0, (height() - int(lines.size()) * metrics.lineSpacing()) / 2);
    for (const QString &line : lines) {
        p.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

} // namespace kestova
