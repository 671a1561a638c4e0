#pragma once

#include "kestova/reading/TextResult.h"

namespace kestova::ReceiptFieldMapper {

// The order in which a receipt writes a numeric date such as 05/03/2024.
enum class DateOrder { monthFirst, dayFirst };

// How the region writes numeric dates: month first in the United States (and
// for an empty region code), day first everywhere else. Year-first dates are
// unambiguous and read the same in every region.
DateOrder numericDateOrder(const QString &region);

// The order the receipt itself shows by what it prints (a currency symbol or
// amount prefix, a consumption-tax name, a US city-state-ZIP line), or none
// when it shows nothing or contradicting signs.
std::optional<DateOrder> shownDateOrder(const QStringList &lines);

// The receipt's date as "yyyy-MM-dd": every date in one of four written shapes
// with a year from 1990 to 2100, scored by the date labels of its line and the
// line's zone. Numeric dates are read in the order the receipt shows, else in
// the order of `region`; a reading that is no date (a first number above 12
// read month first) falls back to the other order.
TextResult mapDate(const QStringList &lines, const QString &region = QString());

} // namespace kestova::ReceiptFieldMapper
