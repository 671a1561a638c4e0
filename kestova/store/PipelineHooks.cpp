// The least of the import pipeline's operations that the store's own
// mechanisms call (the insight refresh, the idle loop, the watchdog). The
// pipeline's own sources take these over when it lands.
#include "kestova/store/DataStore.h"

#include "kestova/model/LedgerDate.h"
#include "kestova/model/VendorNames.h"
#include "kestova/store/CorrectionLearning.h"

#include <cmath>

namespace kestova {

void DataStore::runIdleAnalysis()
{
    // A ledger that is not open is not analysed (nothing could be kept).
    if (isImporting() || !m_loadResolved)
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
        if (!mutateData([](AppData &data) {
                for (Transaction &txn : data.txns) {
                    if (txn.status == Transaction::Status::Processing)
                        txn.status = Transaction::Status::Review;
                    const bool readable = !txn.merchant.isEmpty() &&
                                          txn.merchant != QStringLiteral("Unknown Merchant") &&
                                          std::abs(txn.amount) >= 0.005;
                    if (txn.fmNeedsAttention && readable)
                        txn.fmNeedsAttention = false;
                }
            }))
            return;
    }

    // The enrichment pass over stored receipts belongs to the import
    // pipeline; until it runs here the analysis records no receipt changes.
    recordAnalysisRun({});
}

QCoro::Task<QList<ReceiptChange>> DataStore::refineAll()
{
    co_return QList<ReceiptChange>();
}

void DataStore::recordAnalysisRun(const QList<ReceiptChange> &)
{
    if (!m_loadResolved)
        return;
    const QDateTime now = m_clock.now();
    if (!mutateData([&](AppData &data) { data.lastAnalysisDate = toTimeStamp(now); }))
        return;
    setLastAnalysisDate(now);
    saveNow();
}

std::optional<QString> DataStore::canonicalMerchant(const QString &rawText)
{
    return kestova::canonicalMerchant(rawText);
}

void DataStore::recordParserAccuracy(int presented, int corrected)
{
    if (presented <= 0)
        return;
    ParserAccuracySample sample;
    sample.date = toTimeStamp(m_clock.now());
    sample.fieldsPresented = presented;
    sample.fieldsCorrected = corrected;
    mutateData([&](AppData &data) {
        data.parserAccuracy.append(sample);
        if (data.parserAccuracy.size() > 500)
            data.parserAccuracy.remove(0, data.parserAccuracy.size() - 500);
    });
}

void DataStore::learnFieldCorrections(const ParsedFieldSnapshot &, const ParsedFieldSnapshot &,
                                      const QString &)
{
}

std::optional<QString> DataStore::nelkaFieldName(const QString &editorField) const
{
    if (editorField == QStringLiteral("category") || editorField == QStringLiteral("taxLabel") ||
        editorField == QStringLiteral("taxRegion"))
        return std::nullopt;
    QString name = editorField;
    if (editorField == QStringLiteral("amount"))
        name = QStringLiteral("total");
    else if (editorField == QStringLiteral("taxAmount"))
        name = QStringLiteral("tax");
    else if (editorField == QStringLiteral("method"))
        name = QStringLiteral("paymentMethod");
    if (!m_learning->tracksField(name))
        return std::nullopt;
    return name;
}

} // namespace kestova
