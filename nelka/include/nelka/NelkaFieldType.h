/*
 * Declares the kinds of value a schema field can hold, a list of every kind, and conversion
 * between each kind and its raw text.
 */
#pragma once

#include "nelka/RawValue.h"

#include <QString>

#include <array>

namespace nelka {

// The kind of value a schema field holds.
enum class NelkaFieldType { money, text, date, id, quantity, percent, email, url, phone, address };

// Holds each kind once, in declaration order; a new kind must be added here too.
inline constexpr std::array<NelkaFieldType, 10> allFieldTypes{
    NelkaFieldType::money,    NelkaFieldType::text,    NelkaFieldType::date,  NelkaFieldType::id,
    NelkaFieldType::quantity, NelkaFieldType::percent, NelkaFieldType::email, NelkaFieldType::url,
    NelkaFieldType::phone,    NelkaFieldType::address};

QString rawValue(NelkaFieldType type);
// An empty result means the text names no kind.
template <> std::optional<NelkaFieldType> fromRawValue<NelkaFieldType>(const QString &raw);

} // namespace nelka
