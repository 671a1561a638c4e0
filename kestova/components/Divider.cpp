/*
 * Builds a bare 1-pixel-high widget. It fills its background from its own palette, whose Window
 * role is set to the divider colour.
 */
#include "kestova/components/Divider.h"

#include "kestova/ui/theme/Palette.h"

#include <QPalette>
#include <QWidget>

namespace kestova {

QWidget *makeDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Palette::line());
    line->setPalette(palette);
    return line;
}

} // namespace kestova
