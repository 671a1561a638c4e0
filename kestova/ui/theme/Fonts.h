#pragma once

#include <QFont>

namespace kestova::Fonts {

// Interface text: Inter at fixed point sizes (design points are device-independent pixels).
QFont text(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// Figures: JetBrains Mono, so digits line up.
QFont mono(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// Registers the families and makes Inter the application font. Safe to call twice.
void install();

} // namespace kestova::Fonts
