#pragma once

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kestova {

// The field families a caller can ask the language model for one at a time.
enum class FMFamily { financials, identity, documentMeta, payment };

// All families in declaration order, which is also the order they are run in.
const QList<FMFamily> &allFMFamilies();
QString rawValue(FMFamily family);
// Exact raw value only: any other text, a differently cased one included,
// gives nothing.
std::optional<FMFamily> fmFamilyFromRawValue(const QString &raw);

inline size_t qHash(FMFamily family, size_t seed = 0) noexcept
{
    return ::qHash(int(family), seed);
}

using FMFamilies = QSet<FMFamily>;

} // namespace kestova
