#pragma once

class QWidget;

namespace kestova {

// A one-pixel horizontal line in the palette's divider colour.
QWidget *makeDivider(QWidget *parent);

} // namespace kestova
