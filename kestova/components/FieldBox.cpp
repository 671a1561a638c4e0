/*
 * Paints the rounded, bordered box around a form input and keeps track of one input, so the box
 * follows that input's state. representInput installs the box as an event filter on the input, so
 * a change to the input's enabled state repaints the box. paintEvent then reads the input's
 * enabled state to fade the box and its focus to draw the ring. paintBox and makeCaption are
 * static, so other code can draw the same box and caption without a FieldBox.
 */
#include "kestova/components/FieldBox.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace kestova {

FieldBox::FieldBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

QLabel *FieldBox::makeCaption(const QString &text, QWidget *parent)
{
    auto *caption = new QLabel(text, parent);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(Fonts::text(12.5, QFont::DemiBold));
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Palette::inkSecondary());
    caption->setPalette(palette);
    return caption;
}

QFont FieldBox::valueFont()
{
    return Fonts::text(14);
}

void FieldBox::paintBox(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::surface());
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(Palette::lineStrong(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The border is drawn half a pixel inside the edge, with the radius reduced by the same
    // amount, so the 1-pixel line falls on whole pixels inside the fill.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

void FieldBox::representInput(QWidget *input)
{
    // Only one input is watched at a time; the previous one is detached first.
    if (m_input)
        m_input->removeEventFilter(this);
    m_input = input;
    if (!input)
        return;
    input->installEventFilter(this);
    ControlLook::repaintOnFocusWithin(this);
    update();
}

void FieldBox::setInvalid(bool invalid)
{
    if (m_invalid == invalid)
        return;
    m_invalid = invalid;
    update();
}

bool FieldBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::EnabledChange)
        update();
    // The filter only watches; the event still reaches the input.
    return QFrame::eventFilter(watched, event);
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The box fades while its input is disabled, even when the box itself is enabled.
    if (m_input && !m_input->isEnabled())
        painter.setOpacity(ControlLook::disabledOpacity);
    ControlLook::dimIfDisabled(painter, *this);
    paintBox(painter, QRectF(rect()));
    if (m_invalid) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::dangerInk(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The 1.5-pixel red line is inset by 0.75, half its width, so it stays wholly inside the
        // rect.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75,
                                radius - 0.75);
    }
    if (m_input && m_input->hasFocus())
        ControlLook::paintFocusRing(painter, QRectF(rect()), radius);
}

} // namespace kestova
