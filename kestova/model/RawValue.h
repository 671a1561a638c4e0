#pragma once

#include <QList>
#include <QStringView>

#include <optional>

namespace kestova {

// Enumerations of the ledger are stored as raw texts. Each enumeration
// provides `QString rawValue(E)` and specialises these two:
//   fromRawValue<E>(text)  the case with exactly that text (case-sensitive)
//   allCases<E>()          every case in declaration order
template <class E> std::optional<E> fromRawValue(QStringView text);
template <class E> QList<E> allCases();

} // namespace kestova
