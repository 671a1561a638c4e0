// The retry sweep: failed readings are read again on their own, up to five
// tries per receipt, and the user hears once what came of it.
#include "kestova/store/DataStore.h"

#include "kestova/import/ModelAnswer.h"

#include <QPointer>

namespace kestova {

namespace {

constexpr int attemptLimit = 5;

struct Candidate {
    QString id;
    int retryCount = 0;
};

const ImportRecord *queueRow(const AppData &data, const QString &id)
{
    for (const ImportRecord &row : data.imports) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

} // namespace

QCoro::Task<> DataStore::retryFailedScans()
{
    if (m_isAutoRetrying)
        co_return;
    QPointer<DataStore> self(this);
    setIsAutoRetrying(true);
    int recovered = 0;
    QStringList gaveUp;
    QStringList notReceipts;
    while (true) {
        QList<Candidate> candidates;
        for (const ImportRecord &row : std::as_const(m_data.imports)) {
            const bool failed =
                row.status == QStringLiteral("Unreadable") || row.status == QStringLiteral("Scan Failed");
            if (failed && row.retryCount < attemptLimit &&
                (row.storedPath || m_pendingSources.contains(row.id)))
                candidates.append({row.id, int(row.retryCount)});
        }
        if (candidates.isEmpty())
            break;
        // A row whose re-run does not start (a live run holds it, say) would
        // stay eligible forever: a round that starts none ends the sweep.
        bool started = false;
        for (const Candidate &candidate : std::as_const(candidates)) {
            co_await rerunImport(candidate.id);
            if (!self)
                co_return;
            const ImportRecord *row = queueRow(m_data, candidate.id);
            if (!row)
                continue;
            if (row->retryCount > candidate.retryCount)
                started = true;
            else
                continue;
            if (row->status == QStringLiteral("Parsed") ||
                row->status == QStringLiteral("Possible Duplicate"))
                ++recovered;
            else if (row->retryCount < attemptLimit)
                continue;
            else if (row->status == QStringLiteral("Unreadable"))
                notReceipts.append(row->name);
            else
                gaveUp.append(row->name);
        }
        if (!started)
            break;
    }
    const QString summary = ModelAnswer::retrySummary(recovered, gaveUp, notReceipts);
    if (!summary.isEmpty())
        showToast(summary,
                  gaveUp.isEmpty() && notReceipts.isEmpty() ? ToastKind::confirmation : ToastKind::failure);
    setIsAutoRetrying(false);
}

} // namespace kestova
