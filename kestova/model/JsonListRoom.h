#pragma once

#include <QtGlobal>

namespace kestova {

// How many elements a list of T read from storage keeps room for at its
// front, for lists that grow there (none unless a record type says so).
template <class T> inline constexpr qsizetype jsonListFrontRoom = 0;

} // namespace kestova
