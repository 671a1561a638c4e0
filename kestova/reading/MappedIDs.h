#pragma once

#include "kestova/reading/TextResult.h"

namespace kestova::ReceiptFieldMapper {

// The invoice number and the receipt number of one receipt; one identifier may
// be both.
struct MappedIDs {
    TextResult invoice;
    TextResult receipt;
};

// The identifier patterns of each field, in priority order.
const QList<IDPattern> &invoiceIDPatterns();
const QList<IDPattern> &receiptIDPatterns();

MappedIDs mapIDs(const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
