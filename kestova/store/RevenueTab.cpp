/*
 * Maps RevenueTab values to the texts "Products" and "Invoices" and back: rawValue reads the
 * table, fromRawValue searches allRevenueTabs for a text equal to the input, and allCases copies
 * that list in its order.
 */
#include "kestova/store/RevenueTab.h"

#include "kestova/model/RawValueTable.h"

namespace kestova {

constexpr auto revenueTabTexts = rawValueTable<RevenueTab>({
    {RevenueTab::products, u"Products"},
    {RevenueTab::invoices, u"Invoices"},
});

QString rawValue(RevenueTab tab)
{
    return revenueTabTexts.text(tab);
}

template <> std::optional<RevenueTab> fromRawValue<RevenueTab>(QStringView raw)
{
    // The comparison is exact and case-sensitive, so "products" gives nullopt.
    for (RevenueTab tab : allRevenueTabs) {
        if (raw == rawValue(tab))
            return tab;
    }
    return std::nullopt;
}

template <> QList<RevenueTab> allCases<RevenueTab>()
{
    return QList<RevenueTab>(allRevenueTabs.begin(), allRevenueTabs.end());
}

} // namespace kestova
