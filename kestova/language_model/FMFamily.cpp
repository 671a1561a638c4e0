#include "kestova/language_model/FMFamily.h"

namespace kestova {

const QList<FMFamily> &allFMFamilies()
{
    static const QList<FMFamily> all{FMFamily::financials, FMFamily::identity, FMFamily::documentMeta,
                                     FMFamily::payment};
    return all;
}

QString rawValue(FMFamily family)
{
    switch (family) {
    case FMFamily::financials:
        return QStringLiteral("financials");
    case FMFamily::identity:
        return QStringLiteral("identity");
    case FMFamily::documentMeta:
        return QStringLiteral("documentMeta");
    case FMFamily::payment:
        return QStringLiteral("payment");
    }
    return {};
}

std::optional<FMFamily> fmFamilyFromRawValue(const QString &raw)
{
    for (FMFamily f : allFMFamilies())
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

} // namespace kestova
