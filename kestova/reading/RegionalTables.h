#pragma once

#include "kestova/reading/CountryTaxProfile.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/TermWeight.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Fixed regional knowledge of the receipt rules, keyed by two-letter tax region
// codes compared exactly ("de" is not "DE").
namespace kestova::ReceiptFieldMapper {

// The 26 tax regions and their profiles.
const QMap<QString, CountryTaxProfile> &taxProfiles();

// The built-in list followed by the region's own terms, if it has any (the
// lists themselves stand in the receipt vocabulary, ReceiptVocabulary.h).
TermWeights totalTerms(const QString &region);
TermWeights subtotalTerms(const QString &region);
TermWeights taxTerms(const QString &region);

// The region's country name in English (the code itself when unknown), followed
// by the tax label in brackets when the region has a profile: "Germany (MwSt.)".
QString regionLabel(const QString &region);

// The ISO 4217 currency of a region; none for "US" and unlisted regions.
std::optional<QString> currencyCode(const QString &region);

} // namespace kestova::ReceiptFieldMapper

namespace kestova {

struct CurrencySymbol {
    QString symbol;
    QString code;

    friend bool operator==(const CurrencySymbol &, const CurrencySymbol &) = default;
};

// Printed currency symbols in the order they are tried: the first symbol a
// receipt contains names its currency.
const QList<CurrencySymbol> &currencySymbolTable();

// How receipts print one currency beside their amounts: its symbols and its
// ISO code (`marks`: "€", "EUR", "EURO"; "¥", "円", "JPY"), and the marks that
// name it only on a receipt of its own region (`local`: "kr", "RM", "Rs",
// "TL", "R"), which elsewhere stand for other things.
struct CurrencyMarks {
    QString code;
    QStringList marks;
    QStringList local;
};
// Every currency receipts are read in: those of the printed symbols above
// first, in their order, then the regions' own.
const QList<CurrencyMarks> &currencyMarks();
// The currency of a region's own receipts: its tax region's currency, "USD"
// for "US", and that of the other regions a workspace may name ("MYR" for
// "MY"); none for a region unknown.
std::optional<QString> homeCurrency(const QString &region);

// Marks that stand before or after a price beside the symbols above and the
// regions' currency codes: "$" and its national forms, local abbreviations
// ("RM", "Rp", "Rs.", "kr") and the yen and won written as words. They tell a
// price from a number on a line; they name no currency.
const QStringList &localCurrencyMarks();

} // namespace kestova
