#pragma once

#include "kestova/model/RawValue.h"

#include <QString>

namespace kestova {

// How often a subscription renews; stored as its raw text.
enum class RenewalFrequency {
    Weekly,
    Monthly,
    Quarterly,
    Yearly,
    Every2Years,
    Every3Years,
    Every4Years,
    Every5Years,
    Custom,
};

QString rawValue(RenewalFrequency frequency);
template <> std::optional<RenewalFrequency> fromRawValue<RenewalFrequency>(QStringView text);
template <> QList<RenewalFrequency> allCases<RenewalFrequency>();

// Turns a cost per renewal into a monthly cost. Custom counts as yearly
// whatever its interval.
double monthlyFactor(RenewalFrequency frequency);

} // namespace kestova
