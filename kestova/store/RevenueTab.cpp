#include "kestova/store/RevenueTab.h"

namespace kestova {

QString rawValue(RevenueTab tab)
{
    switch (tab) {
    case RevenueTab::products:
        return QStringLiteral("Products");
    case RevenueTab::invoices:
        return QStringLiteral("Invoices");
    }
    return {};
}

template <> std::optional<RevenueTab> fromRawValue<RevenueTab>(QStringView raw)
{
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
