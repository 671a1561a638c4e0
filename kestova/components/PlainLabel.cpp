/*
 * Makes a QLabel forced to plain-text format, so markup characters show literally, with the given
 * font and a WindowText colour set through its palette.
 */
#include "kestova/components/PlainLabel.h"

#include <QLabel>

namespace kestova {

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace kestova
