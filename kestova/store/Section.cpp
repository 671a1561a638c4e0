/*
 * Maps each sidebar section to its lower-case raw text and a display title, and back from the
 * text. It also picks the screen an insight card's action opens by the words found in the action's
 * text.
 */
#include "kestova/store/Section.h"

namespace kestova {

QString rawValue(Section section)
{
    switch (section) {
    case Section::overview:
        return QStringLiteral("overview");
    case Section::revenue:
        return QStringLiteral("revenue");
    case Section::transactions:
        return QStringLiteral("transactions");
    case Section::subscriptions:
        return QStringLiteral("subscriptions");
    case Section::receipts:
        return QStringLiteral("receipts");
    case Section::duplicates:
        return QStringLiteral("duplicates");
    case Section::vendors:
        return QStringLiteral("vendors");
    case Section::insights:
        return QStringLiteral("insights");
    case Section::taxes:
        return QStringLiteral("taxes");
    case Section::budgets:
        return QStringLiteral("budgets");
    case Section::settings:
        return QStringLiteral("settings");
    }
    // Reached only for a value outside the eleven enumerators, such as an integer cast to Section;
    // the result is then the empty text.
    return {};
}

QString title(Section section)
{
    if (section == Section::duplicates)
        return QStringLiteral("Possible Duplicates");
    QString raw = rawValue(section);
    // Only the first letter is raised: "transactions" becomes "Transactions".
    raw[0] = raw[0].toUpper();
    return raw;
}

template <> std::optional<Section> fromRawValue<Section>(QStringView raw)
{
    // The text is compared with rawValue's own output, so this is its exact inverse, and a new
    // section needs only its raw value and a place in allSections.
    for (Section section : allSections) {
        if (raw == rawValue(section))
            return section;
    }
    return std::nullopt;
}

template <> QList<Section> allCases<Section>()
{
    return QList<Section>(allSections.begin(), allSections.end());
}

Section sectionForInsightAction(const QString &action)
{
    const QString text = action.toLower();
    const auto has = [&text](const char *word) { return text.contains(QLatin1String(word)); };
    // Because the checks run in this order, "Set a budget for tools" opens budgets, since "budget"
    // is tested before "tool".
    if (has("tax"))
        return Section::taxes;
    if (has("budget"))
        return Section::budgets;
    if (has("tool") || has("subscription"))
        return Section::subscriptions;
    if (has("trend") || has("breakdown"))
        return Section::overview;
    return Section::transactions;
}

} // namespace kestova
