#pragma once

class QDialog;
class QPagedPaintDevice;
class QWidget;

namespace kestova {

// The print module's (kestova-print.so, which links Qt Print Support and the
// printing system's client) one entry point: the desktop's print panel, not
// yet open, over a new high-resolution printer that lives as long as the
// panel; `*printer` is set to that printer, which the panel sets up when the
// user accepts it. The caller opens the panel and owns it as any dialog.
using MakePrintPanel = QDialog *(*)(QWidget *parent, QPagedPaintDevice **printer);
inline constexpr const char *printModuleName = "print";
inline constexpr const char *makePrintPanelSymbol = "kestova_make_print_panel";

} // namespace kestova
