/*
 * Keeps the report's figures and branding for the chosen period and hands them to the shared
 * document preview base, which renders, saves and prints. The base gets a setup with the PDF page
 * width, the six messages and the export folder function. The constructor computes once, then
 * recomputes on transaction, invoice or settings changes and emits changed without rendering.
 * setPeriod recomputes, emits changed and renders. refresh reuses the last decoded logo image
 * while the logo bytes stay the same.
 */
#include "kestova/screens/overview/ReportsModel.h"

#include "kestova/model/LedgerDate.h"
#include "kestova/services/Clock.h"
#include "kestova/store/DataStore.h"

namespace kestova {

namespace {

DocumentPreviewModel::Setup reportSetup(ReportsModel::Checks checks)
{
    DocumentPreviewModel::Setup setup;
    setup.pdfWidth = ReportDocument::pdfPageWidth;
    setup.texts = {ReportsModel::renderFailedMessage,  ReportsModel::savedMessage,
                   ReportsModel::saveFailedMessage,    ReportsModel::savePanelMessage,
                   ReportsModel::paperTooSmallMessage, ReportsModel::printFailedMessage};
    // Checks arrives by value, so its folder function is moved into the setup rather than copied.
    setup.exportFolder = std::move(checks.exportFolder);
    return setup;
}

} // namespace

ReportsModel::ReportsModel(DataStore &store, Clock &clock, QColor brand, Checks checks, QObject *parent)
    : DocumentPreviewModel(store, AppSheet::Kind::reports, reportSetup(std::move(checks)), parent),
      m_clock(clock), m_brandColor(std::move(brand))
{
    // Computed before any connection exists, so the figures are ready for the first page() call
    // and no changed signal goes out during construction.
    refresh();
    // Only the parts the report reads: a busy import leaves it alone.
    for (auto signal :
         {&DataStore::transactionsChanged, &DataStore::invoicesChanged, &DataStore::settingsChanged})
        connect(&store, signal, this, [this] {
            // Figures are recomputed before changed goes out, so listeners reading figures() or
            // page() see the new ledger; no render happens here.
            refresh();
            emit changed();
        });
}

QString ReportsModel::todayKey() const
{
    // File names and segment titles take the day from the clock's instant through dayKey, while
    // the figures use its UTC date.
    return dayKey(m_clock.now());
}

void ReportsModel::refresh()
{
    const AppData &data = store().data();
    // The whole ledger, the shown period and today's date all feed the figures, so any of them
    // changing needs a new refresh.
    m_figures = ReportFigures::compute(data, m_period, m_clock.now().toUTC().date());
    // The logo is decoded again only when it changed.
    const QByteArray logo = data.settings.logoData.value_or(QByteArray());
    // Same bytes as last time: the brand is rebuilt from a copy of the settings with the logo
    // removed, so nothing is decoded, then the kept image goes back in. A changed business name
    // with the same logo takes this path.
    if (m_logoDecoded && logo == m_logoData) {
        const QImage kept = m_brand.logo;
        AppSettings settings = data.settings;
        settings.logoData.reset();
        m_brand = ReportBrand::fromSettings(settings, m_brandColor);
        m_brand.logo = kept;
        return;
    }
    // First refresh or new logo bytes: build the brand with its logo and remember the bytes it
    // came from.
    m_brand = ReportBrand::fromSettings(data.settings, m_brandColor);
    m_logoData = logo;
    m_logoDecoded = true;
}

QStringList ReportsModel::segmentTitles() const
{
    QStringList titles;
    const QString today = todayKey();
    // One title per period, in allCases order, which is the order the view uses to tie segment i
    // to a period.
    for (ReportPeriod period : allCases<ReportPeriod>())
        titles.append(segmentTitle(period, today));
    return titles;
}

DocumentLayout ReportsModel::page(qreal width) const
{
    return ReportDocument::layout(m_figures, m_brand, width);
}

QString ReportsModel::suggestedFileName() const
{
    return reportFileName(m_period, todayKey());
}

void ReportsModel::setPeriod(ReportPeriod period)
{
    // Picking the shown period again skips the recompute, the signal and the render.
    if (period == m_period)
        return;
    m_period = period;
    refresh();
    emit changed();
    // Rendered after the recompute so the PDF holds the new period's figures.
    render();
}

void ReportsModel::selectPrevious()
{
    const QList<ReportPeriod> periods = allCases<ReportPeriod>();
    const qsizetype at = periods.indexOf(m_period);
    // indexOf gives -1 for an unlisted period, which fails this test too, so nothing is selected.
    if (at > 0)
        setPeriod(periods[at - 1]);
}

void ReportsModel::selectNext()
{
    const QList<ReportPeriod> periods = allCases<ReportPeriod>();
    const qsizetype at = periods.indexOf(m_period);
    // With three periods and the last one shown, 3 < 3 fails and the selection stays. An unlisted
    // period gives -1, so 0 < 3 selects the first.
    if (at + 1 < periods.size())
        setPeriod(periods[at + 1]);
}

} // namespace kestova
