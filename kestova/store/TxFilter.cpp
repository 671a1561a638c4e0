/*
 * Maps each transaction-list filter to its stored text and back: rawValue reads the table, and
 * fromRawValue walks allTxFilters in order and returns the first whose text equals the input
 * exactly, else none.
 */
#include "kestova/store/TxFilter.h"

#include "kestova/model/RawValueTable.h"

namespace kestova {

constexpr auto txFilterTexts = rawValueTable<TxFilter>({
    {TxFilter::all, u"all"},
    {TxFilter::expense, u"expense"},
    {TxFilter::revenue, u"revenue"},
    {TxFilter::review, u"review"},
});

QString rawValue(TxFilter filter)
{
    return txFilterTexts.text(filter);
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
