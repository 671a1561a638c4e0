// The least of the import pipeline's operations that the store's own
// mechanisms call (the insight refresh, the idle loop, the watchdog). The
// pipeline's own sources take these over when it lands.
#include "kestova/store/DataStore.h"

#include "kestova/model/LedgerDate.h"

#include <cmath>

namespace kestova {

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
    recordAnalysisRun({});
}

QCoro::Task<QList<ReceiptChange>> DataStore::refineAll()
{
    co_return QList<ReceiptChange>();
}

QCoro::Task<> DataStore::retryFailedScans()
{
    if (m_isAutoRetrying)
        co_return;
    setIsAutoRetrying(true);
    setIsAutoRetrying(false);
}

void DataStore::recordAnalysisRun(const QList<ReceiptChange> &)
{
    const QDateTime now = m_clock.now();
    mutateData([&](AppData &data) { data.lastAnalysisDate = toTimeStamp(now); });
    setLastAnalysisDate(now);
    saveNow();
}

} // namespace kestova
