#include "kestova/store/Section.h"

#include "kestova/model/RawValueTable.h"

namespace kestova {

constexpr auto sectionTexts = rawValueTable<Section>({
    {Section::overview, u"overview"},
    {Section::revenue, u"revenue"},
    {Section::transactions, u"transactions"},
    {Section::subscriptions, u"subscriptions"},
    {Section::receipts, u"receipts"},
    {Section::duplicates, u"duplicates"},
    {Section::vendors, u"vendors"},
    {Section::insights, u"insights"},
    {Section::taxes, u"taxes"},
    {Section::budgets, u"budgets"},
    {Section::settings, u"settings"},
});

QString rawValue(Section section)
{
    return sectionTexts.text(section);
}

QString title(Section section)
{
    if (section == Section::duplicates)
        return QStringLiteral("Possible Duplicates");
    QString raw = rawValue(section);
    raw[0] = raw[0].toUpper();
    return raw;
}

template <> std::optional<Section> fromRawValue<Section>(QStringView raw)
{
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
