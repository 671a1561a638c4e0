#pragma once

#include "kestova/model/RawValue.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestova {

// The transaction list's filter.
enum class TxFilter { all, expense, revenue, review };

inline constexpr std::array<TxFilter, 4> allTxFilters = {TxFilter::all, TxFilter::expense, TxFilter::revenue,
                                                         TxFilter::review};

QString rawValue(TxFilter filter);
inline QString id(TxFilter filter)
{
    return rawValue(filter);
}
// Exactly "all", "expense", "revenue" or "review", else none.
template <> std::optional<TxFilter> fromRawValue<TxFilter>(QStringView text);
template <> QList<TxFilter> allCases<TxFilter>();

} // namespace kestova
