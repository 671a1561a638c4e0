#pragma once

#include "nelka/RawValue.h"

#include <QString>

#include <array>

namespace nelka {

// The region of a receipt where a field is expected.
enum class NelkaFieldRole { header, line, totals, footer, any };

inline constexpr std::array<NelkaFieldRole, 5> allFieldRoles{NelkaFieldRole::header, NelkaFieldRole::line,
                                                             NelkaFieldRole::totals, NelkaFieldRole::footer,
                                                             NelkaFieldRole::any};

QString rawValue(NelkaFieldRole role);
template <> std::optional<NelkaFieldRole> fromRawValue<NelkaFieldRole>(const QString &raw);

} // namespace nelka
