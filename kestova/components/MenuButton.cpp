/*
 * Shows one line of text and, on click, pops up a QMenu just below its bottom-left corner.
 * setItems fills that menu and stores a pick callback, which runs from the event queue after the
 * action's trigger has finished. The boxed look draws a field box with a double chevron at the
 * trailing end and elides the text into the space left over. The plain look draws only the text.
 * The size hints reserve the same padding and chevron room that paintEvent subtracts.
 */
#include "kestova/components/MenuButton.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/FieldBox.h"
#include "kestova/ui/theme/Palette.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestova {

MenuButton::MenuButton(Look look, QWidget *parent) : QAbstractButton(parent), m_look(look)
{
    // A child of the button, so Qt deletes the menu together with it.
    m_menu = new QMenu(this);
    setFont(FieldBox::valueFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Only the boxed look stretches across the available width; the plain one keeps its preferred
    // width.
    setSizePolicy(look == Look::boxedWithChevron ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
    // Mouse clicks and the Return handling in keyPressEvent both end in clicked, which opens the
    // menu.
    connect(this, &QAbstractButton::clicked, this, &MenuButton::openMenu);
}

MenuButton::~MenuButton() = default;

void MenuButton::setItems(const QStringList &texts, int checked, std::function<void(int)> onPick)
{
    // Stored before the rebuild, so a pick already queued calls whichever callback is stored when
    // that pick runs.
    m_onPick = std::move(onPick);
    m_menu->clear();
    for (int i = 0; i < texts.size(); ++i) {
        // "&" would otherwise turn into a keyboard mnemonic and vanish from the item.
        QAction *action = m_menu->addAction(QString(texts[i]).replace(u'&', QStringLiteral("&&")));
        // Only the checked item is made checkable; -1 or any index past the end leaves every item
        // unchecked.
        if (i == checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Queued: the pick rebuilds this menu, which must not happen inside
        // the action's own trigger.
        connect(action, &QAction::triggered, this, [this, i] {
            QMetaObject::invokeMethod(
                this,
                [this, i] {
                    if (m_onPick)
                        m_onPick(i);
                },
                Qt::QueuedConnection);
        });
    }
}

void MenuButton::openMenu()
{
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize MenuButton::sizeHint() const
{
    // Fractional glyph widths: rounded up, so the text is never cut at its own width.
    const QFontMetricsF metrics(font());
    // Example: an advance of 52.4 gives 53 + 1 + 2 × paddingH, and the boxed look adds 8 + 7 = 15
    // for the chevron and its gap.
    int width = int(std::ceil(metrics.horizontalAdvance(text()))) + 1 + 2 * FieldBox::paddingH;
    if (m_look == Look::boxedWithChevron)
        width += minimumChevronGap + chevronWidth;
    return QSize(width, int(std::ceil(metrics.height())) + 2 * FieldBox::paddingV);
}

QSize MenuButton::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // The plain look never shrinks below its full text. The boxed look elides in paintEvent, so it
    // can shrink to the padding, the chevron and one ellipsis.
    if (m_look == Look::plain)
        return hint;
    const QFontMetrics metrics(font());
    return QSize(2 * FieldBox::paddingH + minimumChevronGap + chevronWidth +
                     metrics.horizontalAdvance(QString(QChar(0x2026))),
                 hint.height());
}

void MenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlLook::dimIfDisabled(painter, *this);
    QRect content =
        rect().adjusted(FieldBox::paddingH, FieldBox::paddingV, -FieldBox::paddingH, -FieldBox::paddingV);
    if (m_look == Look::boxedWithChevron) {
        FieldBox::paintBox(painter, QRectF(rect()));
        // Two small chevrons, one above the other, at the trailing end.
        const qreal cx = content.right() - chevronWidth / 2.0 + 0.5;
        const qreal cy = rect().center().y() + 0.5;
        const qreal half = chevronWidth / 2.0 - 0.5;
        QPainterPath path;
        // Upper chevron points up. With half = 3 its arms sit 1.5 above the centre and its apex
        // 4.5 above. The lower chevron mirrors it below.
        path.moveTo(cx - half, cy - 1.5);
        path.lineTo(cx, cy - 1.5 - half);
        path.lineTo(cx + half, cy - 1.5);
        path.moveTo(cx - half, cy + 1.5);
        path.lineTo(cx, cy + 1.5 + half);
        path.lineTo(cx + half, cy + 1.5);
        painter.setPen(QPen(Palette::inkMuted(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        // Narrows the text area so elided text stops short of the chevron and its gap.
        content.setRight(content.right() - chevronWidth - minimumChevronGap);
    }
    painter.setFont(font());
    painter.setPen(Palette::ink());
    // Elided with integer font metrics to the content width, so an overlong text ends in an
    // ellipsis.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, content.width());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // Unlike LinkButton, the ring shows for any focus; this button only takes focus by Tab.
    if (hasFocus())
        ControlLook::paintFocusRing(painter, QRectF(rect()),
                                    m_look == Look::boxedWithChevron ? FieldBox::radius : 6);
}

void MenuButton::keyPressEvent(QKeyEvent *event)
{
    if (!ControlLook::clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace kestova
