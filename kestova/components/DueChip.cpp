/*
 * A Pill whose text, colours, font and padding all come from the day count, through dueText and
 * dueTone.
 */
#include "kestova/components/DueChip.h"

#include "kestova/components/ChipTone.h"
#include "kestova/ui/theme/Fonts.h"

namespace kestova {

DueChip::DueChip(int day, QWidget *parent) : Pill(QString(), {}, {}, {}, 9, 4, parent), m_day(day)
{
    const ChipColors colors = chipColors(dueTone(day));
    setLook(dueText(day), colors.background, colors.text, Fonts::text(11.5, QFont::DemiBold), 9, 4);
}

} // namespace kestova
