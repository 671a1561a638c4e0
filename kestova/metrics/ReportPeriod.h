#pragma once

#include "kestova/model/RawValue.h"

#include <QString>

namespace kestova {

// The three periods of the financial report, counted from today's UTC date.
// Never stored; the raw values are the texts the report shows.
enum class ReportPeriod { month, quarter, ytd };

// "This Month", "This Quarter", "Year to Date".
QString rawValue(ReportPeriod period);
template <> std::optional<ReportPeriod> fromRawValue<ReportPeriod>(QStringView text);
template <> QList<ReportPeriod> allCases<ReportPeriod>();

} // namespace kestova
