#include "kestova/screens/overview/ReportsModel.h"

#include "kestova/documents/OnePagePdf.h"
#include "kestova/documents/PDFPrintView.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/services/Clock.h"
#include "kestova/store/DataStore.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace kestova {

ReportsModel::ReportsModel(DataStore &store, Clock &clock, QColor brand, Checks checks, QObject *parent)
    : QObject(parent), m_store(store), m_clock(clock), m_brandColor(std::move(brand)),
      m_checks(std::move(checks))
{
    if (!m_checks.exportFolder)
        m_checks.exportFolder = [] { return OnePagePdf::exportFolder(); };
    refresh();
    // Only the parts the report reads: a busy import leaves it alone.
    for (auto signal :
         {&DataStore::transactionsChanged, &DataStore::invoicesChanged, &DataStore::settingsChanged})
        connect(&m_store, signal, this, [this] {
            refresh();
            emit changed();
        });
}

QString ReportsModel::todayKey() const
{
    return dayKey(m_clock.now());
}

void ReportsModel::refresh()
{
    const AppData &data = m_store.data();
    m_figures = ReportFigures::compute(data, m_period, m_clock.now().toUTC().date());
    // The logo is decoded again only when it changed.
    const QByteArray logo = data.settings.logoData.value_or(QByteArray());
    if (m_logoDecoded && logo == m_logoData) {
        const QImage kept = m_brand.logo;
        AppSettings settings = data.settings;
        settings.logoData.reset();
        m_brand = ReportBrand::fromSettings(settings, m_brandColor);
        m_brand.logo = kept;
        return;
    }
    m_brand = ReportBrand::fromSettings(data.settings, m_brandColor);
    m_logoData = logo;
    m_logoDecoded = true;
}

QStringList ReportsModel::segmentTitles() const
{
    QStringList titles;
    const QString today = todayKey();
    for (ReportPeriod period : allCases<ReportPeriod>())
        titles.append(segmentTitle(period, today));
    return titles;
}

QString ReportsModel::suggestedFileName() const
{
    return reportFileName(m_period, todayKey());
}

void ReportsModel::appear()
{
    render();
}

void ReportsModel::setPeriod(ReportPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    refresh();
    emit changed();
    render();
}

void ReportsModel::selectPrevious()
{
    const QList<ReportPeriod> periods = allCases<ReportPeriod>();
    const qsizetype at = periods.indexOf(m_period);
    if (at > 0)
        setPeriod(periods[at - 1]);
}

void ReportsModel::selectNext()
{
    const QList<ReportPeriod> periods = allCases<ReportPeriod>();
    const qsizetype at = periods.indexOf(m_period);
    if (at + 1 < periods.size())
        setPeriod(periods[at + 1]);
}

void ReportsModel::render()
{
    // The file of an earlier period must not be saved or printed meanwhile.
    m_exportPath.reset();
    m_rendered.reset();
    ++m_generation;
    ++m_rendering;
    emit changed();
    renderTask(m_generation, Snapshot{m_figures, m_brand}, suggestedFileName());
}

namespace {

// Kept out of the coroutine (whose frame must not hold a capturing lambda):
// paints the snapshot into the export folder on a worker thread.
QFuture<std::optional<QString>> renderOnWorker(ReportsModel::Snapshot snapshot,
                                               std::function<std::optional<QString>()> folder,
                                               QString fileName)
{
    return QtConcurrent::run([snapshot = std::move(snapshot), folder = std::move(folder),
                              fileName = std::move(fileName)]() -> std::optional<QString> {
        const std::optional<QString> dir = folder();
        if (!dir)
            return std::nullopt;
        const QString path = QDir(*dir).filePath(fileName);
        if (!OnePagePdf::write(ReportDocument::layout(snapshot.figures, snapshot.brand), path))
            return std::nullopt;
        return path;
    });
}

} // namespace

QCoro::Task<> ReportsModel::renderTask(int generation, Snapshot snapshot, QString fileName)
{
    QPointer<ReportsModel> self(this);
    const std::optional<QString> path = co_await renderOnWorker(snapshot, m_checks.exportFolder, fileName);
    if (self)
        self->finishRender(generation, snapshot, path);
}

void ReportsModel::finishRender(int generation, const Snapshot &snapshot, const std::optional<QString> &path)
{
    --m_rendering;
    // A newer render (another period) replaces this one.
    if (generation != m_generation)
        return;
    m_exportPath = path;
    if (path)
        m_rendered = snapshot;
    emit changed();
    emit rendered(path.has_value());
    if (m_saveAfterRender) {
        m_saveAfterRender = false;
        if (path)
            requestSavePanel();
        else
            m_store.showToast(renderFailedMessage, DataStore::ToastKind::failure);
    }
}

void ReportsModel::save()
{
    if (isRendering() || !m_exportPath) {
        // Saved as soon as the file is there (or reported when it cannot be).
        m_saveAfterRender = true;
        if (!isRendering())
            render();
        return;
    }
    requestSavePanel();
}

void ReportsModel::requestSavePanel()
{
    ScreenContext::FileRequest request;
    request.title = savePanelMessage;
    request.filters = {QStringLiteral("PDF (*.pdf)")};
    request.suggestedPath = suggestedFileName();
    emit saveFileRequested(request);
}

void ReportsModel::saveTo(const std::optional<QString> &destination)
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

void ReportsModel::print()
{
    if (m_exportPath && m_rendered)
        emit printRequested();
}

void ReportsModel::printOn(QPrinter *printer)
{
    if (!printer || !m_rendered)
        return;
    const std::optional<PDFPrintView> view =
        PDFPrintView::forDevice(ReportDocument::layout(m_rendered->figures, m_rendered->brand), *printer);
    if (!view) {
        m_store.showToast(paperTooSmallMessage, DataStore::ToastKind::failure);
        return;
    }
    if (!view->print(*printer))
        m_store.showToast(printFailedMessage, DataStore::ToastKind::failure);
}

void ReportsModel::close()
{
    if (m_store.sheet() && m_store.sheet()->kind() == AppSheet::Kind::reports)
        m_store.setSheet(std::nullopt);
}

} // namespace kestova
