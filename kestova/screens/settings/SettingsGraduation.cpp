// The field-graduation screen as the About sheet's model line shows it.
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/SheetFit.h"
#include "kestova/screens/receipts/NelkaGraduationView.h"
#include "kestova/screens/settings/SettingsView.h"

#include <QDialog>
#include <QMessageBox>
#include <QVBoxLayout>

namespace kestova {

QDialog *SettingsView::makeGraduationSheet(QWidget *parent)
{
    auto *sheet = new QDialog(parent);
    sheet->setWindowTitle(QStringLiteral("Field Graduation"));
    sheet->setWindowModality(Qt::WindowModal);
    // Asks for 520 × 560; the screen it opens on may give it less.
    sheet->setMinimumSize(420, 480);
    sheet->setAutoFillBackground(true);
    QPalette white = sheet->palette();
    white.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(white);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new NelkaGraduationView(sheet));
    SheetFit::fit(sheet, QSize(520, 560));
    // Over the screen's top trailing corner, 12 in from both edges.
    auto *close = new SheetCloseButton(26, 13, QColor(QStringLiteral("#eef1f6")), sheet);
    close->setAccessibleName(QStringLiteral("Close"));
    close->move(sheet->width() - 12 - 26, 12);
    close->raise();
    QObject::connect(close, &QAbstractButton::clicked, sheet, &QDialog::reject);
    return sheet;
}

} // namespace kestova
