#pragma once

#include "kestova/recognition/TextResult.h"

namespace kestova::ReceiptFieldMapper {

// The receipt's date as "yyyy-MM-dd": every date in one of four written shapes
// with a year from 1990 to 2100, scored by the date labels of its line and the
// line's zone.
TextResult mapDate(const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
