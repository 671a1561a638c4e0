#pragma once

#include "kestova/model/Insight.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/ReceiptChange.h"

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// One stored analysis run: when it ran, the cards it produced and what its
// re-reading of the receipts changed.
struct AnalysisRun {
    QString id; // a UUID string
    TimeStamp date = 0;
    QList<Insight> insights;
    qint64 receiptsEnriched = 0;
    // Read leniently: a damaged list costs only the list, never the run.
    QList<ReceiptChange> receiptChanges;

    static AnalysisRun fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<AnalysisRun> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const AnalysisRun &) const = default;
};

} // namespace kestova
