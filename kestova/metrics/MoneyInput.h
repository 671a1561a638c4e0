#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace kestova {

// Reads a money amount as the user typed it in a record editor: "$" signs and
// the locale's grouping marks are dropped, the locale's decimal mark is read
// as the decimal point, spaces and tabs around it are ignored, and the rest
// must be one plain number (sign, digits, decimals, exponent). In en_US
// "$1,234.56" is 1234.56 and "12,50" is 1250; in de_DE "12,50" is 12.5 and
// "1.234,56" is 1234.56. Nothing for empty or unreadable text, for hex,
// infinity and not-a-number, and for magnitudes of 10^12 or more, which no
// ledger amount reaches. The sign stays.
std::optional<double> parseMoneyInput(const QString &text, const QLocale &locale = QLocale());

// Reads text that must be one plain number as a program writes it: an
// optional sign, digits with "." as the decimal point, an optional exponent,
// nothing before or after ("8.5", "-10", "1e3"). Nothing for "8,5", " 8",
// "8%", hex, infinity and not-a-number, and for magnitudes of 10^12 or more,
// which the ledger could not store or no user means.
std::optional<double> parsePlainNumber(const QString &text);

// `text` without the tabs and Unicode space separators (the no-break space
// among them) at both ends; line breaks stay. How typed values are trimmed.
QString trimmedBlanks(const QString &text);

// The largest magnitude parseMoneyInput accepts is just below this.
inline constexpr double moneyInputLimit = 1e12;

} // namespace kestova
