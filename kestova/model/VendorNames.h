#pragma once

#include "kestova/model/VendorCorrection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <limits>
#include <optional>

namespace kestova {

// How receipts and the user's corrections decide whether two names mean the
// same vendor. Pure functions of their arguments, shared by the import
// pipeline, the store's vendor operations and the learned parser's vendor
// memory.
//
// Text rules: lower-casing is the full Unicode mapping, independent of the
// locale; blanks are the Unicode space separators and the tab (line breaks
// are not blanks); words are split at every blank or line break; texts are
// equal when canonically equivalent; a character is a user-perceived
// character (grapheme cluster).

// The text with blanks trimmed at both ends (line breaks stay).
QString trimVendorBlanks(QStringView text);
// The name lower-cased with blanks trimmed at both ends.
QString normalizedVendorText(QStringView text);
// The text split into words at blanks and line breaks; no empty words.
QStringList vendorWords(QStringView text);
// User-perceived characters in the text.
qsizetype vendorCharacterCount(QStringView text);
// Equal as Unicode text (canonically equivalent sequences are equal).
bool vendorTextsEqual(const QString &a, const QString &b);

// The matching key of a name: its first three words, lower-cased, joined by
// single spaces ("Costco Wholesale #482" gives "costco wholesale #482"); the
// empty text for a blank name. Kept in composed form, so equal keys compare
// equal as plain strings.
QString vendorNameKey(QStringView name);

// The corrected name the user gave to this name: the first correction (in
// list order) whose original name matches it once normalised; the name
// unchanged when none does.
QString correctedVendorName(const QString &name, const QList<VendorCorrection> &corrections);

// The contact fields the receipt gave, completed or replaced by the newest
// correction of the merchant. A correction of confidence below 2 replaces a
// field only when the receipt printed exactly the value it corrected.
struct VendorContactFields {
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> website;
};
void applyLatestVendorCorrection(const QString &merchant, const QList<VendorCorrection> &corrections,
                                 VendorContactFields &fields);

// What boundedEditDistance gives for texts whose lengths differ by more than 2.
inline constexpr std::int64_t vendorDistanceTooFar = std::numeric_limits<std::int64_t>::max();
// Edit distance over Unicode scalars; vendorDistanceTooFar at once when the
// character counts differ by more than 2.
std::int64_t boundedEditDistance(QStringView a, QStringView b);

// The known key a name is filed under: its own key when some candidate
// equals it or the key is shorter than 5 characters; otherwise the
// candidate with the best word overlap among those sharing its first word
// (overlap at least one half) or, for keys of 8 characters or more, lying
// within edit distance 2; its own key when none qualifies.
QString closestVendorKey(QStringView name, const QStringList &candidates);

// The two names are equal once lower-cased and trimmed of blanks.
bool namesMatchNormalized(QStringView a, QStringView b);

// The retailer a loyalty phrase or web domain printed on a receipt names.
std::optional<QString> canonicalMerchant(QStringView brandHint);

} // namespace kestova
