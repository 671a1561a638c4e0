// The field-graduation screen as the About sheet's model line shows it.
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/SheetFit.h"
#include "kestova/screens/receipts/NelkaGraduationView.h"
#include "kestova/screens/settings/SettingsView.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>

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
    // The close button lies over the screen's top trailing corner, 12 in
    // from both edges, and stays there as the sheet is resized; the screen's
    // Refresh and Reset keep clear of it (the screen is padded 16).
    auto *layout = new QGridLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new NelkaGraduationView(sheet);
    view->reserveHeaderCorner(12 + 26 + 8 - 16);
    layout->addWidget(view, 0, 0);
    auto *corner = new QWidget(sheet);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 12, 12, 0);
    auto *close = new SheetCloseButton(26, 13, QColor(QStringLiteral("#eef1f6")), corner);
    close->setAccessibleName(QStringLiteral("Close"));
    cornerLayout->addWidget(close);
    layout->addWidget(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
    corner->raise();
    SheetFit::fit(sheet, QSize(520, 560));
    QObject::connect(close, &QAbstractButton::clicked, sheet, &QDialog::reject);
    return sheet;
}

} // namespace kestova
