#include "kestova/screens/revenue/InvoicePreviewModel.h"

#include "kestova/documents/OnePagePdf.h"
#include "kestova/documents/PDFPrintView.h"
#include "kestova/store/DataStore.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace kestova {

InvoicePreviewModel::InvoicePreviewModel(DataStore &store, ScreenContext &context, Invoice invoice,
                                         QColor brand, Checks checks, QObject *parent)
    : QObject(parent), m_store(store), m_context(context), m_invoice(std::move(invoice)),
      m_brandColor(std::move(brand)), m_checks(std::move(checks))
{
    if (!m_checks.exportFolder)
        m_checks.exportFolder = [] { return OnePagePdf::exportFolder(); };
    if (!m_checks.startMail)
        m_checks.startMail = &InvoicePreviewModel::startXdgEmail;
    refreshBrand();
    // The page shows the letterhead as the settings are now.
    connect(&m_store, &DataStore::settingsChanged, this, [this] {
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
    m_brand = InvoiceBrand::fromSettings(m_store.data().settings, m_brandColor);
}

DocumentLayout InvoicePreviewModel::page(qreal width) const
{
    return InvoicePage::layout(m_invoice, m_brand, width);
}

QString InvoicePreviewModel::fileName() const
{
    return InvoicePage::fileName(m_invoice.number);
}

void InvoicePreviewModel::appear()
{
    render();
}

void InvoicePreviewModel::prepareExport()
{
    if (!m_rendering && !m_exportPath)
        render();
}

void InvoicePreviewModel::render()
{
    if (m_rendering)
        return;
    m_rendering = true;
    emit changed();
    // Laid out here, where the fonts and formatters live; painted and
    // written on a worker.
    renderTask(page(InvoicePage::pdfPageWidth), fileName());
}

namespace {

// Kept out of the coroutine (whose frame must not hold a capturing lambda).
QFuture<std::optional<QString>>
writeOnWorker(DocumentLayout page, std::function<std::optional<QString>()> folder, QString fileName)
{
    return QtConcurrent::run([page = std::move(page), folder = std::move(folder),
                              fileName = std::move(fileName)]() -> std::optional<QString> {
        const std::optional<QString> dir = folder();
        if (!dir)
            return std::nullopt;
        const QString path = QDir(*dir).filePath(fileName);
        if (!OnePagePdf::write(page, path))
            return std::nullopt;
        return path;
    });
}

} // namespace

QCoro::Task<> InvoicePreviewModel::renderTask(DocumentLayout page, QString fileName)
{
    QPointer<InvoicePreviewModel> self(this);
    QFuture<std::optional<QString>> written = writeOnWorker(page, m_checks.exportFolder, fileName);
    const std::optional<QString> path = co_await written;
    if (self)
        self->finishRender(page, path);
}

void InvoicePreviewModel::finishRender(const DocumentLayout &page, const std::optional<QString> &path)
{
    m_rendering = false;
    m_exportPath = path;
    if (path)
        m_rendered = page;
    else
        m_store.showToast(renderFailedMessage, DataStore::ToastKind::failure);
    emit changed();
    emit rendered(path.has_value());
    if (m_saveAfterRender) {
        m_saveAfterRender = false;
        if (path)
            requestSavePanel();
    }
}

void InvoicePreviewModel::emailPdf()
{
    if (!m_exportPath)
        return;
    if (!m_checks.startMail(*m_exportPath))
        m_store.showToast(mailFailedMessage, DataStore::ToastKind::failure);
}

void InvoicePreviewModel::openPdf()
{
    if (!m_exportPath)
        return;
    if (!m_context.openUrl(QUrl::fromLocalFile(*m_exportPath)))
        m_store.showToast(viewerFailedMessage, DataStore::ToastKind::failure);
}

void InvoicePreviewModel::save()
{
    if (m_rendering || !m_exportPath) {
        // Saved as soon as the file is there (or reported when it cannot be).
        m_saveAfterRender = true;
        render();
        return;
    }
    requestSavePanel();
}

void InvoicePreviewModel::requestSavePanel()
{
    ScreenContext::FileRequest request;
    request.title = savePanelMessage;
    request.filters = {QStringLiteral("PDF (*.pdf)")};
    request.suggestedPath = fileName();
    emit saveFileRequested(request);
}

void InvoicePreviewModel::saveTo(const std::optional<QString> &destination)
{
    if (!destination || !m_exportPath)
        return;
    // Written beside the destination and moved over it only when complete,
    // so a failure keeps the file that was there.
    QFile source(*m_exportPath);
    QSaveFile target(*destination);
    bool ok = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = source.readAll();
        ok = source.error() == QFileDevice::NoError && target.write(bytes) == bytes.size();
    }
    ok = ok && target.commit();
    if (!ok)
        target.cancelWriting();
    m_store.showToast(ok ? savedMessage : saveFailedMessage,
                      ok ? DataStore::ToastKind::confirmation : DataStore::ToastKind::failure);
}

void InvoicePreviewModel::print()
{
    if (m_exportPath && m_rendered)
        emit printRequested();
}

void InvoicePreviewModel::printOn(QPrinter *printer)
{
    if (!printer || !m_rendered)
        return;
    const std::optional<PDFPrintView> view = PDFPrintView::forDevice(*m_rendered, *printer);
    if (!view) {
        m_store.showToast(paperTooSmallMessage, DataStore::ToastKind::failure);
        return;
    }
    if (!view->print(*printer))
        m_store.showToast(printFailedMessage, DataStore::ToastKind::failure);
}

void InvoicePreviewModel::close()
{
    if (m_store.sheet() && m_store.sheet()->kind() == AppSheet::Kind::invoicePreview)
        m_store.setSheet(std::nullopt);
}

} // namespace kestova
