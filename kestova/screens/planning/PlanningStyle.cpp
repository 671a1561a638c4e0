/*
 * Empties a layout item by item, hiding each widget at once but deleting it only after control
 * returns to the event loop.
 */
#include "kestova/screens/planning/PlanningStyle.h"

#include "kestova/components/ArrangedLayout.h"

#include <QWidget>

namespace kestova::PlanningStyle {

void discardCellsLater(ArrangedLayout &layout)
{
    while (QLayoutItem *item = layout.takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // The layout item goes now; only its widget waits.
        delete item;
    }
}

} // namespace kestova::PlanningStyle
