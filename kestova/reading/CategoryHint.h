#pragma once

#include "kestova/reading/ReceiptVocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>

// The categories and their keywords stand in the receipt vocabulary
// (categoryKeywords()).
namespace kestova::ReceiptFieldMapper {

// "Other" when nothing matches.
QString otherCategory();

// The category a receipt most likely belongs to: a keyword in the merchant name
// decides at once (table order); otherwise the category with the most distinct
// keywords in the first 25 lines wins, or "Other".
QString categoryHint(const QString &merchant, const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
