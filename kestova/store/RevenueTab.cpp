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

std::optional<RevenueTab> revenueTabFromRawValue(QStringView raw)
{
    for (RevenueTab tab : allRevenueTabs) {
        if (raw == rawValue(tab))
            return tab;
    }
    return std::nullopt;
}

} // namespace kestova
