#pragma once

#include <QMenu>

class QAction;

namespace kestova {

// A menu whose destructive items ("Remove", "Delete") are drawn in the
// system's destructive red, as on the other desktop menus.
class ActionMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;

    static void setDestructive(QAction *action, bool destructive = true);
    static bool isDestructive(const QAction *action);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace kestova
