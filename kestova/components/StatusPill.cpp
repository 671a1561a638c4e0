/*
 * Builds a pill for a status: the base Pill starts with empty colours, then setLook gives it the
 * background and text colours of that status's chip tone.
 */
#include "kestova/components/StatusPill.h"

#include "kestova/components/ChipTone.h"
#include "kestova/ui/theme/Fonts.h"

namespace kestova {

StatusPill::StatusPill(const QString &status, QWidget *parent) : Pill(status, {}, {}, {}, 10, 3, parent)
{
    const ChipColors colors = chipColors(statusTone(status));
    setLook(status, colors.background, colors.text, Fonts::text(12, QFont::DemiBold), 10, 3);
}

} // namespace kestova
