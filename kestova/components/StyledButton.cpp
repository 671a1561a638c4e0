/*
 * A push button painted by hand in one of three styles. fillColor, textColor and borderColor pick
 * the colours from the style and the pressed state, and paintEvent draws the rounded body, the
 * optional border, the centred label with its mark, and the focus ring. While the button is busy,
 * a turning arc replaces the icon. The arc is driven by a timer that setBusy, showEvent and
 * hideEvent all start or stop through followBusy, so the timer runs only while the button is both
 * busy and visible. sizeHint comes from font metrics plus fixed padding, and minimumSizeHint
 * returns the same size.
 */
#include "kestova/components/StyledButton.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimerEvent>

namespace kestova {

namespace {
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 10;
constexpr qreal cornerRadius = 11;

} // namespace

StyledButton::StyledButton(Style style, const QString &text, bool fullWidth, QWidget *parent)
    : QPushButton(text, parent), m_style(style), m_fullWidth(style != Style::destructive && fullWidth)
{
    setFont(Fonts::text(13.5, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click leaves focus where it was (in the form).
    setFocusPolicy(Qt::TabFocus);
    // Only a full-width button grows across its row; vertically every button keeps its hint
    // height.
    setSizePolicy(m_fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the accent style takes its colours from the Theme; the other styles use Palette and
    // systemRed, so only accent buttons need a repaint when the accent changes.
    if (m_style == Style::accent)
        connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
}

StyledButton *StyledButton::accent(const QString &text, bool fullWidth, QWidget *parent)
{
    return new StyledButton(Style::accent, text, fullWidth, parent);
}

StyledButton *StyledButton::secondary(const QString &text, bool fullWidth, QWidget *parent)
{
    return new StyledButton(Style::secondary, text, fullWidth, parent);
}

StyledButton *StyledButton::destructive(const QString &text, QWidget *parent)
{
    return new StyledButton(Style::destructive, text, false, parent);
}

QColor StyledButton::systemRed()
{
    return QColor(0xff, 0x3b, 0x30);
}

QColor StyledButton::fillColor() const
{
    const bool pressed = isDown();
    switch (m_style) {
    case Style::accent:
        return pressed ? Theme::current().accentPressedColor() : Theme::current().accentColor();
    case Style::secondary:
        return pressed ? Palette::canvas() : Palette::surface();
    case Style::destructive:
        // When pressed, the destructive fill is only a faint red tint at 6% alpha, and its red
        // label also fades to 70%.
        return pressed ? withAlpha(systemRed(), 0.06) : Palette::surface();
    }
    // Reached only for a value outside the enum, since every enumerator returns inside the switch.
    return Palette::surface();
}

void StyledButton::setLabelColor(const QColor &color)
{
    m_labelColor = color;
    update();
}

QColor StyledButton::textColor() const
{
    // m_labelColor is invalid until setLabelColor is called; passing an invalid QColor returns the
    // button to its style's colour.
    if (m_labelColor.isValid())
        return m_labelColor;
    switch (m_style) {
    case Style::accent:
        return Qt::white;
    case Style::secondary:
        return Palette::inkBody();
    case Style::destructive:
        return isDown() ? withAlpha(systemRed(), 0.7) : systemRed();
    }
    return Palette::ink();
}

QColor StyledButton::borderColor() const
{
    switch (m_style) {
    case Style::accent:
        // An invalid colour tells paintEvent to skip the border entirely.
        return {};
    case Style::secondary:
        return Palette::lineStrong();
    case Style::destructive:
        return withAlpha(systemRed(), 0.4);
    }
    return {};
}

QSize StyledButton::markSize() const
{
    // A ring without an icon to stand in for is as large as the small text.
    return icon().isNull() ? QSize(12, 12) : iconSize();
}

QSize StyledButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    QSize label(metrics.horizontalAdvance(text()), metrics.height());
    if (hasMark()) {
        label.rwidth() += markSize().width() + 6;
        label.setHeight(qMax(label.height(), markSize().height()));
    }
    // Example: a label 60 px wide and 17 px high with no mark gives 92×37; a busy button with no
    // icon adds a 12 px ring plus a 6 px gap, giving 110×37.
    return label + QSize(2 * horizontalPadding, 2 * verticalPadding);
}

void StyledButton::setBusy(bool busy)
{
    // Skipping an unchanged state avoids needless relayout and repaint.
    if (busy == m_busy)
        return;
    m_busy = busy;
    followBusy();
    // Going busy can add a mark where there was no icon, which widens sizeHint, so the layout must
    // ask again.
    updateGeometry();
    update();
}

void StyledButton::followBusy()
{
    // The ring turns only while it can be seen.
    const bool turning = m_busy && isVisible();
    // A timer id of 0 means no timer is running; a failed startTimer also returns 0, which leaves
    // the state unchanged.
    if (turning && !m_busyTimer)
        m_busyTimer = startTimer(60);
    else if (!turning && m_busyTimer) {
        killTimer(m_busyTimer);
        m_busyTimer = 0;
    }
}

void StyledButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_busyTimer) {
        QPushButton::timerEvent(event);
        return;
    }
    // The arc steps 30 degrees every 60 ms, so one full turn takes 12 ticks, or 720 ms.
    m_busyAngle = (m_busyAngle + 30) % 360;
    update();
}

void StyledButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    // Visibility has just changed, so the ring's timer is started or stopped to match.
    followBusy();
}

void StyledButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    followBusy();
}

QSize StyledButton::minimumSizeHint() const
{
    // Layouts may not shrink the button below its label and padding.
    return sizeHint();
}

void StyledButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    ControlLook::dimIfDisabled(painter, *this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
    const QColor border = borderColor();
    if (border.isValid()) {
        painter.setPen(QPen(border, 1.0));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half a pixel puts the 1 px pen on whole pixels; the radius shrinks by the
        // same amount so the outline follows the fill.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                                cornerRadius - 0.5);
    }

    const QRect content =
        rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    const QSize is = markSize();
    if (hasMark())
        width += is.width() + 6;
    const auto paintMark = [&](int left) {
        // The mark is centred on the whole widget's height, not on the content rectangle.
        const QRect place(QPoint(left, rect().center().y() - is.height() / 2), is);
        if (!m_busy) {
            icon().paint(&painter, place);
            return;
        }
        painter.save();
        painter.setPen(QPen(textColor(), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree. The 270° arc leaves a 90° gap, and the
        // start angle moves with m_busyAngle, so the gap appears to turn.
        painter.drawArc(QRectF(place).adjusted(1.5, 1.5, -1.5, -1.5), -m_busyAngle * 16, 270 * 16);
        painter.restore();
    };
    // The text and mark are centred as one group. Example: content 200 wide and group 78 gives an
    // offset of 61; a wider group gives a negative offset and starts left of the content.
    int x = content.left() + (content.width() - width) / 2;
    if (hasMark() && !m_iconAfter) {
        paintMark(x);
        x += is.width() + 6;
    }
    painter.setFont(font());
    painter.setPen(textColor());
    const int textWidth = metrics.horizontalAdvance(text());
    // The text rectangle runs from x to the content's right edge, so left alignment keeps the text
    // exactly where the mark offsets put it.
    painter.drawText(QRect(x, content.top(), content.right() - x + 1, content.height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    if (hasMark() && m_iconAfter)
        paintMark(x + textWidth + 6);
    // With TabFocus, the ring appears only after tabbing to the button or after focus is set in
    // code.
    if (hasFocus())
        ControlLook::paintFocusRing(painter, bounds, cornerRadius);
}

void StyledButton::setIconAfterText(bool after)
{
    m_iconAfter = after;
    update();
}

void StyledButton::keyPressEvent(QKeyEvent *event)
{
    // Only keys that clickOnReturn does not handle fall through to QPushButton.
    if (!ControlLook::clickOnReturn(*this, event))
        QPushButton::keyPressEvent(event);
}

} // namespace kestova
