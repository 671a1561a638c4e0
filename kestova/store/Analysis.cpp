// The body of the debounced insight refresh.
#include "kestova/store/DataStore.h"

#include "kestova/model/LedgerDate.h"

#include <cmath>

namespace kestova {

namespace {

const QString parsingStatus = QStringLiteral("Parsing\u2026");

} // namespace

bool DataStore::isImporting() const
{
    if (isRefining() || m_isAutoRetrying)
        return true;
    for (const ImportRecord &row : m_data.imports) {
        if (row.status == parsingStatus)
            return true;
    }
    return false;
}

void DataStore::runIdleAnalysis()
{
    if (isImporting())
        return;

    // Readings that never finished go to review; attention flags that a
    // complete reading no longer needs are cleared.
    bool tidy = true;
    for (const Transaction &txn : std::as_const(m_data.txns)) {
        const bool readable = !txn.merchant.isEmpty() && txn.merchant != QStringLiteral("Unknown Merchant") &&
                              std::abs(txn.amount) >= 0.005;
        if (txn.status == Transaction::Status::Processing || (txn.fmNeedsAttention && readable)) {
            tidy = false;
            break;
        }
    }
    if (!tidy) {
        mutateData([](AppData &data) {
            for (Transaction &txn : data.txns) {
                if (txn.status == Transaction::Status::Processing)
                    txn.status = Transaction::Status::Review;
                const bool readable = !txn.merchant.isEmpty() &&
                                      txn.merchant != QStringLiteral("Unknown Merchant") &&
                                      std::abs(txn.amount) >= 0.005;
                if (txn.fmNeedsAttention && readable)
                    txn.fmNeedsAttention = false;
            }
        });
    }

    // The enrichment pass over stored receipts belongs to the import
    // pipeline; until it runs here the analysis records no receipt changes.
    recordAnalysisRun();
}

void DataStore::recordAnalysisRun()
{
    const QDateTime now = m_clock.now();
    mutateData([&](AppData &data) { data.lastAnalysisDate = toTimeStamp(now); });
    setLastAnalysisDate(now);
    saveNow();
}

} // namespace kestova
