#pragma once

#include "kestova/model/RawValue.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestova {

// The revenue screen's tab. The raw values are capitalised because they are
// also the labels of the tab buttons.
enum class RevenueTab { products, invoices };

inline constexpr std::array<RevenueTab, 2> allRevenueTabs = {RevenueTab::products, RevenueTab::invoices};

QString rawValue(RevenueTab tab);
inline QString id(RevenueTab tab)
{
    return rawValue(tab);
}
// Exactly "Products" or "Invoices", else none.
template <> std::optional<RevenueTab> fromRawValue<RevenueTab>(QStringView text);
template <> QList<RevenueTab> allCases<RevenueTab>();

} // namespace kestova
