/*
 * A label that treats its text as plain text and shows it in the bold 16-size text font, coloured
 * with the ink colour.
 */
#include "kestova/components/CardTitle.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

namespace kestova {

CardTitle::CardTitle(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(Fonts::text(16, QFont::Bold));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Palette::ink());
    setPalette(palette);
}

} // namespace kestova
