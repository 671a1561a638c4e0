#pragma once

#include <QColor>

namespace kestova::Palette {

// The fixed named colours of the interface, each parsed once on first use.
const QColor &green();
const QColor &greenDeep();
const QColor &gold();
const QColor &copper();
const QColor &canvas();
const QColor &surface();
const QColor &line();
const QColor &lineStrong();
const QColor &ink();
const QColor &inkSecondary();
const QColor &inkMuted();
const QColor &inkBody();
const QColor &toastFill();
const QColor &successTint();
const QColor &successInk();
const QColor &warningTint();
const QColor &warningInk();
const QColor &cautionTint();
const QColor &cautionInk();
const QColor &dangerTint();
const QColor &dangerInk();
const QColor &neutralTint();
const QColor &neutralInk();
const QColor &infoTint();
const QColor &infoInk();

} // namespace kestova::Palette
