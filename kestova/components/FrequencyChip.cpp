/*
 * Shows a renewal frequency as a neutral pill: the Pill base is built empty, then setLook gives it
 * the frequency's text, the neutral chip colours, its font and a padding of 9 by 4.
 */
#include "kestova/components/FrequencyChip.h"

#include "kestova/components/ChipTone.h"
#include "kestova/ui/theme/Fonts.h"

namespace kestova {

FrequencyChip::FrequencyChip(RenewalFrequency frequency, QWidget *parent)
    : Pill(QString(), {}, {}, {}, 9, 4, parent), m_frequency(frequency)
{
    const ChipColors colors = chipColors(ChipTone::neutral);
    setLook(frequencyText(frequency), colors.background, colors.text, Fonts::text(11.5, QFont::DemiBold), 9,
            4);
}

} // namespace kestova
