/*
 * Marks menu actions as destructive through a dynamic property stored on the QAction. When the
 * menu builds each item's style option, it paints the text of enabled marked items in red. The
 * setters are static and act on the action itself, so the mark holds in any ActionMenu that shows
 * that action.
 */
#include "kestova/components/ActionMenu.h"

#include "kestova/components/StyledButton.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace kestova {

namespace {
constexpr const char *destructiveKey = "kestovaDestructive";
} // namespace

void ActionMenu::setDestructive(QAction *action, bool destructive)
{
    action->setProperty(destructiveKey, destructive);
}

bool ActionMenu::isDestructive(const QAction *action)
{
    return action && action->property(destructiveKey).toBool();
}

void ActionMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // A null action, an unmarked one or a disabled one keeps the palette QMenu gave it.
    if (!isDestructive(action) || !action->isEnabled())
        return;
    // The highlighted row keeps its own text colour on the selection.
    const QColor red = StyledButton::systemRed();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        option->palette.setColor(QPalette::Active, role, red);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        option->palette.setColor(QPalette::Inactive, role, red);
}

} // namespace kestova
