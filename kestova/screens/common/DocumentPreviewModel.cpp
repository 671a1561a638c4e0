/*
 * Renders a one-page document to a PDF on a worker and then saves a copy of it or prints it.
 * render() clears the previous file, bumps a generation counter and starts renderTask. renderTask
 * awaits the worker's write and hands the result to finishRender. finishRender keeps the result
 * only while its generation is still current. save() either opens the save panel at once or sets
 * m_saveAfterRender, so finishRender opens the panel, or reports the failure, when the file is
 * ready. printOn paints the layout the file was written from, not the live document.
 */
#include "kestova/screens/common/DocumentPreviewModel.h"

#include "kestova/documents/OnePagePdf.h"
#include "kestova/documents/PDFPrintView.h"
#include "kestova/store/DataStore.h"

#include <QDir>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace kestova {

DocumentPreviewModel::DocumentPreviewModel(DataStore &store, AppSheet::Kind sheet, Setup setup,
                                           QObject *parent)
    : QObject(parent), m_store(store), m_sheet(sheet), m_setup(std::move(setup))
{
    // Derived documents may supply their own folder; without one, the shared export folder is
    // used.
    if (!m_setup.exportFolder)
        m_setup.exportFolder = [] { return OnePagePdf::exportFolder(); };
}

DocumentPreviewModel::~DocumentPreviewModel() = default;

void DocumentPreviewModel::appear()
{
    render();
}

void DocumentPreviewModel::render()
{
    // The file of the document as it was must not be saved or printed meanwhile.
    m_exportPath.reset();
    // Cleared together with the path, so print() stays off until this render succeeds.
    m_rendered.reset();
    // Example: two renders in a row carry generations 1 and 2. When the result of 1 arrives,
    // finishRender sees 1 != 2 and drops it.
    ++m_generation;
    m_rendering = true;
    emit changed();
    // Laid out here, where the fonts and formatters live; painted and
    // written on a worker.
    renderTask(m_generation, page(m_setup.pdfWidth), suggestedFileName());
}

namespace {

// Kept out of the coroutine (whose frame must not hold a capturing lambda).
QFuture<std::optional<QString>>
writeDocumentOnWorker(DocumentLayout page, std::function<std::optional<QString>()> folder, QString fileName)
{
    return QtConcurrent::run([page = std::move(page), folder = std::move(folder),
                              fileName = std::move(fileName)]() -> std::optional<QString> {
        // The folder is asked for on the worker thread. When it cannot be made, or the write
        // fails, the result is none and the caller treats it as a failed render.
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

QCoro::Task<> DocumentPreviewModel::renderTask(int generation, DocumentLayout page, QString fileName)
{
    // The model may be destroyed while the worker writes, so it is reached again only through the
    // guarded pointer.
    QPointer<DocumentPreviewModel> self(this);
    const std::optional<QString> path =
        co_await writeDocumentOnWorker(page, m_setup.exportFolder, std::move(fileName));
    if (self)
        self->finishRender(generation, page, path);
}

void DocumentPreviewModel::finishRender(int generation, const DocumentLayout &page,
                                        const std::optional<QString> &path)
{
    // A newer render replaces this one, and a save waits for that.
    if (generation != m_generation)
        return;
    m_rendering = false;
    m_exportPath = path;
    if (path)
        m_rendered = page;
    emit changed();
    emit rendered(path.has_value());
    // The flag is cleared here, so a later render does not reopen the save panel.
    const bool saving = std::exchange(m_saveAfterRender, false);
    // There are three outcomes. A failure is reported when a save waits for it or the setup asks
    // for every failure. A success with a pending save opens the panel. Anything else is silent.
    if (!path && (saving || m_setup.tellsEveryFailedRender))
        m_store.showToast(m_setup.texts.renderFailed, DataStore::ToastKind::failure);
    else if (path && saving)
        requestSavePanel();
}

void DocumentPreviewModel::save()
{
    // While a render runs, its result is awaited. With no file and no render running, a new render
    // starts and the save follows it.
    if (m_rendering || !m_exportPath) {
        // Saved as soon as the file is there (or told when it cannot be).
        m_saveAfterRender = true;
        if (!m_rendering)
            render();
        return;
    }
    requestSavePanel();
}

void DocumentPreviewModel::requestSavePanel()
{
    ScreenContext::FileRequest request;
    request.title = m_setup.texts.savePanel;
    request.filters = {QStringLiteral("PDF (*.pdf)")};
    request.suggestedPath = suggestedFileName();
    emit saveFileRequested(request);
}

void DocumentPreviewModel::saveTo(const std::optional<QString> &destination)
{
    // A cancelled panel, or no file to copy, does nothing and shows no toast.
    if (!destination || !m_exportPath)
        return;
    // Written beside the destination and moved over it only when complete,
    // so a failure keeps the file that was there.
    QFile source(*m_exportPath);
    QSaveFile target(*destination);
    bool ok = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = source.readAll();
        // A short write counts as a failure, like a read error.
        ok = source.error() == QFileDevice::NoError && target.write(bytes) == bytes.size();
    }
    ok = ok && target.commit();
    if (!ok)
        target.cancelWriting();
    m_store.showToast(ok ? m_setup.texts.saved : m_setup.texts.saveFailed,
                      ok ? DataStore::ToastKind::confirmation : DataStore::ToastKind::failure);
}

void DocumentPreviewModel::print()
{
    if (m_exportPath && m_rendered)
        emit printRequested();
}

void DocumentPreviewModel::printOn(QPagedPaintDevice *printer)
{
    if (!printer || !m_rendered)
        return;
    // When no print view fits the device, the user is told the paper is too small.
    const std::optional<PDFPrintView> view = PDFPrintView::forDevice(*m_rendered, *printer);
    if (!view) {
        m_store.showToast(m_setup.texts.paperTooSmall, DataStore::ToastKind::failure);
        return;
    }
    if (!view->print(*printer))
        m_store.showToast(m_setup.texts.printFailed, DataStore::ToastKind::failure);
}

QString DocumentPreviewModel::printUnavailableMessage(const QString &why)
{
    return QStringLiteral("Printing is unavailable: %1.").arg(why);
}

void DocumentPreviewModel::printUnavailable(const QString &why)
{
    m_store.showToast(printUnavailableMessage(why), DataStore::ToastKind::failure);
}

void DocumentPreviewModel::close()
{
    // The slot is emptied only when it still shows this sheet's kind, so a sheet opened in the
    // meantime stays.
    if (m_store.sheet() && m_store.sheet()->kind() == m_sheet)
        m_store.setSheet(std::nullopt);
}

} // namespace kestova
