#pragma once

#include "nelka/NelkaFieldType.h"
#include "nelka/RawValue.h"

#include <QString>

#include <array>

namespace nelka {

// The kinds of candidate the engine proposes for fields.
enum class NelkaCandidateFamily { money, line, date, id, block };

// All cases, in declaration order.
inline constexpr std::array<NelkaCandidateFamily, 5> allCandidateFamilies{
    NelkaCandidateFamily::money, NelkaCandidateFamily::line, NelkaCandidateFamily::date,
    NelkaCandidateFamily::id, NelkaCandidateFamily::block};

// The family whose candidates can fill a field of this type.
NelkaCandidateFamily familyOf(NelkaFieldType type);

QString rawValue(NelkaCandidateFamily family);
template <> std::optional<NelkaCandidateFamily> fromRawValue<NelkaCandidateFamily>(const QString &raw);

} // namespace nelka
