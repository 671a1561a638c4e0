#pragma once

#include "kestova/services/ParsedPayment.h"

#include <QList>
#include <QStringList>

namespace kestova::ReceiptFieldMapper {

// The tenders of a split payment ("Paid via Visa ••••4242 $25.00"), in order;
// empty when the receipt names no paid-via tender.
QList<ParsedPayment> mapTenders(const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
