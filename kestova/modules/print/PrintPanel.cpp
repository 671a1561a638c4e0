// The print module: the print panel and the printer through Qt Print
// Support, which (with the printing system's client) is loaded only when a
// document is first printed.
#include "kestova/screens/common/PrintPanel.h"

#include <QPrintDialog>
#include <QPrinter>

extern "C" __attribute__((visibility("default"))) QDialog *
kestova_make_print_panel(QWidget *parent, QPagedPaintDevice **printer)
{
    auto *made = new QPrinter(QPrinter::HighResolution);
    auto *panel = new QPrintDialog(made, parent);
    // Gone after the panel: its own teardown may still read the printer.
    QObject::connect(panel, &QObject::destroyed, [made] { delete made; });
    if (printer)
        *printer = made;
    return panel;
}
