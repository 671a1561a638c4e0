#pragma once

#include <QString>

#include <optional>

namespace nelka {

// The case of an enumeration whose raw string equals `raw` exactly, or none.
// Specialised next to each enumeration that has raw strings.
template <class E> std::optional<E> fromRawValue(const QString &raw);

} // namespace nelka
