#pragma once

#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// A parsed receipt parked as a possible duplicate of an existing
// transaction until the user keeps or deletes it; identified by importId.
struct PendingDuplicate {
    QString importId;
    Transaction txn;
    std::optional<Invoice> invoice;
    QString duplicateOfTxnId;

    const QString &id() const { return importId; }

    static PendingDuplicate fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<PendingDuplicate> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const PendingDuplicate &) const = default;
};

} // namespace kestova
