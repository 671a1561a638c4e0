#include "kestova/store/TxFilter.h"

namespace kestova {

QString rawValue(TxFilter filter)
{
    switch (filter) {
    case TxFilter::all:
        return QStringLiteral("all");
    case TxFilter::expense:
        return QStringLiteral("expense");
    case TxFilter::revenue:
        return QStringLiteral("revenue");
    case TxFilter::review:
        return QStringLiteral("review");
    }
    return {};
}

template <> std::optional<TxFilter> fromRawValue<TxFilter>(QStringView raw)
{
    for (TxFilter filter : allTxFilters) {
        if (raw == rawValue(filter))
            return filter;
    }
    return std::nullopt;
}

template <> QList<TxFilter> allCases<TxFilter>()
{
    return QList<TxFilter>(allTxFilters.begin(), allTxFilters.end());
}

} // namespace kestova
