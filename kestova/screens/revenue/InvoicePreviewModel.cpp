/*
 * Gives the invoice preview its behaviour on top of the shared document preview base. A local
 * helper fills the base's setup with the invoice page width, the invoice messages and the export
 * folder function. The constructor sets a default mail starter, builds the brand once and rebuilds
 * it whenever the settings change. The file to share comes from the base's exportPath(): "Export
 * PDF" renders only while there is none, and email and viewer do nothing until it exists. A failed
 * start shows a failure toast.
 */
#include "kestova/screens/revenue/InvoicePreviewModel.h"

#include "kestova/store/DataStore.h"

#include <QProcess>
#include <QUrl>

namespace kestova {

namespace {

DocumentPreviewModel::Setup invoiceSetup(std::function<std::optional<QString>()> exportFolder)
{
    DocumentPreviewModel::Setup setup;
    setup.pdfWidth = InvoicePage::pdfPageWidth;
    setup.texts = {InvoicePreviewModel::renderFailedMessage,  InvoicePreviewModel::savedMessage,
                   InvoicePreviewModel::saveFailedMessage,    InvoicePreviewModel::savePanelMessage,
                   InvoicePreviewModel::paperTooSmallMessage, InvoicePreviewModel::printFailedMessage};
    setup.tellsEveryFailedRender = true;
    setup.exportFolder = std::move(exportFolder);
    return setup;
}

} // namespace

InvoicePreviewModel::InvoicePreviewModel(DataStore &store, ScreenContext &context, Invoice invoice,
                                         QColor brand, Checks checks, QObject *parent)
    : DocumentPreviewModel(store, AppSheet::Kind::invoicePreview, invoiceSetup(checks.exportFolder), parent),
      m_context(context), m_invoice(std::move(invoice)), m_currency(store.invoiceCurrency(m_invoice)),
      m_brandColor(std::move(brand)), m_checks(std::move(checks))
{
    // An empty startMail falls back to xdg-email, so a test can fill only exportFolder and keep
    // the real mail starter.
    if (!m_checks.startMail)
        m_checks.startMail = &InvoicePreviewModel::startXdgEmail;
    // The brand must exist before the base first asks for page().
    refreshBrand();
    // The page shows the letterhead as the settings are now.
    connect(&store, &DataStore::settingsChanged, this, [this] {
        // The letterhead is rebuilt before changed(), so whatever repaints reads the new settings.
        refreshBrand();
        emit changed();
    });
}

bool InvoicePreviewModel::startXdgEmail(const QString &path)
{
    // An argument list, never a command line: the file name is data.
    return QProcess::startDetached(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), path});
}

void InvoicePreviewModel::refreshBrand()
{
    // m_brandColor is passed on every rebuild, so the colour given at construction outlives
    // settings changes.
    m_brand = InvoiceBrand::fromSettings(store().data().settings, m_brandColor);
}

DocumentLayout InvoicePreviewModel::page(qreal width) const
{
    // m_currency was read once in the constructor, so every layout uses the same currency.
    return InvoicePage::layout(m_invoice, m_brand, width, m_currency);
}

QString InvoicePreviewModel::suggestedFileName() const
{
    return InvoicePage::fileName(m_invoice.number);
}

void InvoicePreviewModel::prepareExport()
{
    // This does nothing while a render runs or a file already exists, so repeated clicks never
    // start a second render.
    if (!isRendering() && !exportPath())
        render();
}

void InvoicePreviewModel::emailPdf()
{
    if (!exportPath())
        return;
    // The path must be non-empty here; startMail returns false only when the mail app could not be
    // started.
    if (!m_checks.startMail(*exportPath()))
        store().showToast(mailFailedMessage, DataStore::ToastKind::failure);
}

void InvoicePreviewModel::openPdf()
{
    if (!exportPath())
        return;
    // ScreenContext::openUrl reports false when no viewer opened the local file URL.
    if (!m_context.openUrl(QUrl::fromLocalFile(*exportPath())))
        store().showToast(viewerFailedMessage, DataStore::ToastKind::failure);
}

} // namespace kestova
