#pragma once

#include "kestova/model/RawValue.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestova {

// The screens of the shell, in sidebar order. The raw value is what the
// "lastSection" preference stores.
enum class Section {
    overview,
    revenue,
    transactions,
    subscriptions,
    receipts,
    duplicates,
    vendors,
    insights,
    taxes,
    budgets,
    settings
};

inline constexpr std::array<Section, 11> allSections = {
    Section::overview, Section::revenue,    Section::transactions, Section::subscriptions,
    Section::receipts, Section::duplicates, Section::vendors,      Section::insights,
    Section::taxes,    Section::budgets,    Section::settings};

QString rawValue(Section section);
// A section's id is its raw value.
inline QString id(Section section)
{
    return rawValue(section);
}
QString title(Section section);
// Exactly one of the eleven raw values (case-sensitive, untrimmed), else none.
template <> std::optional<Section> fromRawValue<Section>(QStringView text);
template <> QList<Section> allCases<Section>();

// The section an insight card's action opens, by the words in its text
// (any case): "tax", then "budget", then "tool" or "subscription", then
// "trend" or "breakdown"; anything else, the empty text too, opens the
// transactions. Cards of older analysis runs route the same way.
Section sectionForInsightAction(const QString &action);

} // namespace kestova
