/*
 * Maps the field type, candidate family and field role enums to and from their JSON spellings
 * through paired tables, and assigns each field type to a candidate family.
 */
#include "nelka/NelkaCandidateFamily.h"
#include "nelka/NelkaFieldRole.h"
#include "nelka/NelkaFieldType.h"

namespace nelka {

namespace {

// names[i] is the spelling of cases[i], so each name table must follow the order of the array it
// is paired with. Because both arrays share N, tables of different lengths fail to compile. A
// value that is not in the table gives an empty string.
template <class E, size_t N>
QString nameOf(E value, const std::array<E, N> &cases, const std::array<const char *, N> &names)
{
    for (size_t i = 0; i < N; ++i) {
        if (cases[i] == value)
            return QString::fromLatin1(names[i]);
    }
    return {};
}

// The match is exact and case-sensitive. An unknown spelling gives nullopt rather than a default
// case.
template <class E, size_t N>
std::optional<E> caseOf(const QString &raw, const std::array<E, N> &cases,
                        const std::array<const char *, N> &names)
{
    for (size_t i = 0; i < N; ++i) {
        if (raw == QLatin1String(names[i]))
            return cases[i];
    }
    return std::nullopt;
}

constexpr std::array<const char *, 10> kTypeNames{"money",   "text",  "date", "id",    "quantity",
                                                  "percent", "email", "url",  "phone", "address"};
constexpr std::array<const char *, 5> kFamilyNames{"money", "line", "date", "id", "block"};
constexpr std::array<const char *, 5> kRoleNames{"header", "line", "totals", "footer", "any"};

} // namespace

QString rawValue(NelkaFieldType type)
{
    return nameOf(type, allFieldTypes, kTypeNames);
}

template <> std::optional<NelkaFieldType> fromRawValue<NelkaFieldType>(const QString &raw)
{
    return caseOf(raw, allFieldTypes, kTypeNames);
}

// Groups the numeric types under money and the single-line text types under line. The return after
// the switch is reached only by a value outside the listed cases.
NelkaCandidateFamily familyOf(NelkaFieldType type)
{
    switch (type) {
    case NelkaFieldType::money:
    case NelkaFieldType::quantity:
    case NelkaFieldType::percent:
        return NelkaCandidateFamily::money;
    case NelkaFieldType::text:
    case NelkaFieldType::email:
    case NelkaFieldType::url:
    case NelkaFieldType::phone:
        return NelkaCandidateFamily::line;
    case NelkaFieldType::date:
        return NelkaCandidateFamily::date;
    case NelkaFieldType::id:
        return NelkaCandidateFamily::id;
    case NelkaFieldType::address:
        return NelkaCandidateFamily::block;
    }
    return NelkaCandidateFamily::line;
}

QString rawValue(NelkaCandidateFamily family)
{
    return nameOf(family, allCandidateFamilies, kFamilyNames);
}

template <> std::optional<NelkaCandidateFamily> fromRawValue<NelkaCandidateFamily>(const QString &raw)
{
    return caseOf(raw, allCandidateFamilies, kFamilyNames);
}

QString rawValue(NelkaFieldRole role)
{
    return nameOf(role, allFieldRoles, kRoleNames);
}

template <> std::optional<NelkaFieldRole> fromRawValue<NelkaFieldRole>(const QString &raw)
{
    return caseOf(raw, allFieldRoles, kRoleNames);
}

} // namespace nelka
