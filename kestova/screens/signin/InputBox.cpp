/*
 * Builds the framed text input used on the sign-in screens. The constructor sets up the inner row,
 * addInput makes each QLineEdit plain and records it, and paintEvent draws the white rounded box
 * and, while any recorded input has focus, the focus ring. labelled wraps a box in a captioned
 * column and reparents the box to it.
 */
#include "kestova/screens/signin/InputBox.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace kestova {

namespace {
constexpr qreal boxRadius = 11;
} // namespace

InputBox::InputBox(QWidget *parent) : QFrame(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(13, 12, 13, 12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ControlLook::repaintOnFocusWithin(this);
}

QLineEdit *InputBox::addInput(QLineEdit *input, qreal fontSize)
{
    input->setParent(this);
    input->setFrame(false);
    input->setFont(Fonts::text(fontSize));
    QPalette p = input->palette();
    // A transparent base lets the box's white fill show through behind the text.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Palette::ink());
    input->setPalette(p);
    input->setAttribute(Qt::WA_MacShowFocusRect, false);
    input->setTextMargins(0, 0, 0, 0);
    m_row->addWidget(input, 1);
    // Only inputs added here count for the focus ring; a widget put into row() directly does not.
    m_inputs.append(input);
    return input;
}

QWidget *InputBox::labelled(const QString &caption, InputBox *box, QWidget *parent)
{
    auto *field = new QWidget(parent);
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QLabel(caption, field);
    label->setFont(Fonts::text(13, QFont::DemiBold));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Palette::inkBody());
    label->setPalette(p);
    column->addWidget(label);
    box->setParent(field);
    column->addWidget(box);
    return field;
}

void InputBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the shape, so the box keeps its size.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::lineStrong(), 1.0));
    painter.setBrush(Qt::white);
    // With the 0.5 inset, the radius drops to 10.5 so the 1-pixel stroke's outer edge still
    // follows the 11-point rounding.
    painter.drawRoundedRect(bounds, boxRadius - 0.5, boxRadius - 0.5);
    // The ring uses the full rect and the unreduced radius 11, outside the inset border.
    if (std::any_of(m_inputs.cbegin(), m_inputs.cend(),
                    [](const QLineEdit *input) { return input->hasFocus(); }))
        ControlLook::paintFocusRing(painter, QRectF(rect()), boxRadius);
}

} // namespace kestova
