/*
 * Builds the invoice sheet on the shared preview sheet. It supplies the look, puts "Save to…",
 * Print and "Export PDF" in the footer, and creates the share menu. Save goes straight to the
 * model, while Export goes through exportClicked. exportClicked renders again while there is no
 * PDF and pops the menu up once there is one. The render override refreshes the Export tooltip
 * before the base renders.
 */
#include "kestova/screens/revenue/InvoicePreviewView.h"

#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QMenu>

namespace kestova {

namespace {

// These titles, object names and the 240-pixel page minimum are what the base sheet uses to build
// its header, preview and print dialog.
DocumentPreviewSheet::Look invoicePreviewLook()
{
    DocumentPreviewSheet::Look look;
    look.title = QStringLiteral("Invoice preview");
    look.printTitle = QStringLiteral("Print Invoice");
    look.sheetName = QStringLiteral("invoicePreviewSheet");
    look.previewName = QStringLiteral("invoicePagePreview");
    look.minimumPageWidth = 240;
    look.printIconColor = Palette::inkSecondary();
    return look;
}

} // namespace

// This builds its own model with the default brand and checks; tests use the other constructor to
// inject one.
InvoicePreviewView::InvoicePreviewView(DataStore &store, const Invoice &invoice, ScreenContext &context,
                                       QWidget *parent)
    : InvoicePreviewView(std::make_unique<InvoicePreviewModel>(store, context, invoice), context, parent)
{
}

InvoicePreviewView::InvoicePreviewView(std::unique_ptr<InvoicePreviewModel> model, ScreenContext &context,
                                       QWidget *parent)
    : DocumentPreviewSheet(std::move(model), context, invoicePreviewLook(), parent)
{
    // minimumSide (520) limits width and height alike.
    setMinimumSize(minimumSide, minimumSide);
    // This cast is valid because the base was handed an InvoicePreviewModel just above.
    InvoicePreviewModel &m = this->model();

    m_save = StyledButton::secondary(QStringLiteral("Save to\u2026"), false, this);
    m_save->setObjectName(QStringLiteral("invoiceSave"));
    m_save->setIcon(IconRegistry::tinted(QStringLiteral("arrow.down.doc"), Palette::inkSecondary(), 14));
    m_save->setIconSize(QSize(14, 14));
    connect(m_save, &QAbstractButton::clicked, &m, &InvoicePreviewModel::save);
    // Footer order is Save, Print, stretch, Export. The stretch pushes Export to the right edge.
    footer()->addWidget(m_save);
    printButton()->setObjectName(QStringLiteral("invoicePrint"));
    footer()->addWidget(printButton());
    footer()->addStretch(1);
    m_export = StyledButton::accent(QStringLiteral("Export PDF"), false, this);
    m_export->setObjectName(QStringLiteral("invoiceExport"));
    m_export->setIcon(IconRegistry::tinted(QStringLiteral("square.and.arrow.up"), Qt::white, 14));
    m_export->setIconSize(QSize(14, 14));
    connect(m_export, &QAbstractButton::clicked, this, &InvoicePreviewView::exportClicked);
    footer()->addWidget(m_export);
    // Tab order: close, save, print, export.
    setTabOrder(m_save, printButton());
    setTabOrder(printButton(), m_export);

    // The menu is built once here and is only popped up by exportClicked.
    m_shareMenu = new QMenu(this);
    m_shareMenu->setObjectName(QStringLiteral("invoiceShareMenu"));
    QAction *mail = m_shareMenu->addAction(
        IconRegistry::tinted(QStringLiteral("envelope"), Palette::ink(), 14), QStringLiteral("Email\u2026"));
    connect(mail, &QAction::triggered, &m, &InvoicePreviewModel::emailPdf);
    QAction *viewer =
        m_shareMenu->addAction(IconRegistry::tinted(QStringLiteral("doc.richtext.fill"), Palette::ink(), 14),
                               QStringLiteral("Open in PDF viewer"));
    connect(viewer, &QAction::triggered, &m, &InvoicePreviewModel::openPdf);

    m_export->setFocus();
    // m_export exists by now, and this class's render() needs it to set the tooltip.
    render();
}

InvoicePreviewView::~InvoicePreviewView() = default;

void InvoicePreviewView::exportClicked()
{
    // Without a file the button tries to make it; with one it offers it.
    if (!model().exportPath()) {
        model().prepareExport();
        return;
    }
    // (0, height) in button coordinates is its bottom-left corner, so the menu opens just below
    // the button.
    m_shareMenu->popup(m_export->mapToGlobal(QPoint(0, m_export->height())));
}

void InvoicePreviewView::render()
{
    // The tooltip names the file (e.g. "Invoice-A-X3K9P2M7Q.pdf") only once a PDF exists;
    // otherwise it is cleared.
    m_export->setToolTip(model().exportPath() ? model().suggestedFileName() : QString());
    DocumentPreviewSheet::render();
}

} // namespace kestova
