/*
 * Maps each FMFamily to its raw text through one constant table, so the list of cases, the text of
 * a family and the family of a text all come from the same four entries.
 */
#include "kestova/language_model/FMFamily.h"

#include "kestova/model/RawValueTable.h"

namespace kestova {

constexpr auto fmFamilyTexts = rawValueTable<FMFamily>({
    {FMFamily::financials, u"financials"},
    {FMFamily::identity, u"identity"},
    {FMFamily::documentMeta, u"documentMeta"},
    {FMFamily::payment, u"payment"},
});

const QList<FMFamily> &allFMFamilies()
{
    // Built once, on the first call, in table order.
    static const QList<FMFamily> all = fmFamilyTexts.cases();
    return all;
}

QString rawValue(FMFamily family)
{
    return fmFamilyTexts.text(family);
}

std::optional<FMFamily> fmFamilyFromRawValue(const QString &raw)
{
    return fmFamilyTexts.find(raw);
}

} // namespace kestova
