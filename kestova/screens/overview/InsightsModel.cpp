/*
 * Builds the insights screen's display strings from the store: the counts, the run-count text, the
 * last-analysis label and the insight list. refresh replaces all cached values and emits changed
 * once. It runs on every change watchFigures reports and on lastAnalysisDateChanged; the
 * constructor also calls it, so the getters are filled before a view reads them. Date and time
 * labels use the locale's own formats, with the weekday and seconds removed.
 */
#include "kestova/screens/overview/InsightsModel.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/screens/overview/FiguresWatch.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/Section.h"

#include <QRegularExpression>

namespace kestova {

InsightsModel::InsightsModel(DataStore &store, const QLocale &locale, const QTimeZone &timeZone,
                             QObject *parent)
    : QObject(parent), m_store(store), m_locale(locale), m_timeZone(timeZone)
{
    watchFigures(store, timeZone, this, [this] { refresh(); });
    // The published analysis date moves apart from the ledger's.
    connect(&store, &DataStore::lastAnalysisDateChanged, this, &InsightsModel::refresh);
    refresh();
}

QString InsightsModel::runCountText(qsizetype runs)
{
    // 1 gives "1 run", while 0 and 2 give "0 runs" and "2 runs".
    return QString::number(runs) + QStringLiteral(" run") + (runs == 1 ? QString() : QStringLiteral("s"));
}

QString InsightsModel::abbreviatedDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Drop the weekday with the separator that follows it.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    // For "dddd, MMMM d, yyyy" the weekday with its comma and space goes, and the next step turns
    // MMMM into MMM, leaving "MMM d, yyyy".
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

QString InsightsModel::hourMinuteFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Removes a seconds field with its leading colon or dot, so "h:mm:ss AP" becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]s+"));
    format.remove(seconds);
    return format;
}

QString InsightsModel::dateLabel(const QDateTime &when, const QLocale &locale, const QTimeZone &timeZone)
{
    const QDateTime local = when.toTimeZone(timeZone);
    return locale.toString(local.date(), abbreviatedDateFormat(locale)) + QStringLiteral(" \u00b7 ") +
           locale.toString(local.time(), hourMinuteFormat(locale));
}

void InsightsModel::performAction(const QString &insightId)
{
    // An id that is not among the current insights does nothing.
    for (const Insight &insight : std::as_const(m_insights)) {
        if (insight.id == insightId) {
            m_store.navigate(sectionForInsightAction(insight.action));
            return;
        }
    }
}

void InsightsModel::showHistory()
{
    emit historyRequested();
}

void InsightsModel::refresh()
{
    const AppData &data = m_store.data();
    m_transactionCount = QString::number(data.txns.size());
    m_categoryCount = QString::number(m_store.metrics().cats.size());
    m_runCount = data.analysisHistory.isEmpty()
                     ? std::nullopt
                     : std::optional<QString>(runCountText(data.analysisHistory.size()));
    const std::optional<QDateTime> &last = m_store.lastAnalysisDate();
    m_lastAnalysis = last ? std::optional<QString>(dateLabel(*last, m_locale, m_timeZone)) : std::nullopt;
    m_insights = m_store.insights();
    emit changed();
}

} // namespace kestova
