#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Text routines shared by the receipt rules and by other subsystems that compare
// OCR text. "Characters" are user-perceived characters (grapheme clusters); a
// character is a letter or a number when its first code point has that Unicode
// property.
namespace kestova {

// Number of user-perceived characters.
qsizetype graphemeCount(QStringView text);
// User-perceived characters from the start of `text` to UTF-16 offset `utf16Offset`.
qsizetype graphemeColumn(QStringView text, qsizetype utf16Offset);

bool isLetterCharacter(QStringView character);
bool isNumberCharacter(QStringView character);
// Number of characters of `text` that are letters.
qsizetype letterCount(QStringView text);
// Number of decimal digits in `text`.
qsizetype digitCount(QStringView text);

// Every unit of `text` is ASCII.
bool isPlainAscii(QStringView text);
// Full Unicode lower-case mapping, independent of the user's locale.
QString lowercased(const QString &text);
// The lower-cased form of each line. The rules of one receipt each ask for
// it of the same lines; the last answer of this thread is kept.
QStringList lowercasedLines(const QStringList &lines);
// Removes tabs and space separators (not line breaks) at both ends.
QString trimmedSpaces(QStringView text);
// The same; a text with nothing to remove comes back shared, not copied.
QString trimmedSpaces(const QString &text);
// Splits at single spaces, dropping empty pieces.
QStringList splitOnSpaces(QStringView text);

// An amount text with either decimal separator: the last "." or "," is the
// decimal separator and the other one is dropped as a thousands separator.
// "1,234.56" and "1.234,56" give 1234.56; "1,234" gives 1.234; "1.234.567" none.
std::optional<double> parseAmountText(QStringView text);

// A decimal number in the C library's syntax ("12.5", "-3", "1e2"), the whole
// text consumed; leading white space, hexadecimal and non-finite values give none.
std::optional<double> parseDecimalNumber(QStringView text);

// Trims spaces, tabs and private-use characters (icons OCR made of logos) at
// both ends; line breaks stop the trimming.
QString trimOCRField(const QString &text);

// Lower-cased letters and numbers only: a key for comparing texts.
QString alphanumericLowercased(const QString &text);

// The runs of letters and straight apostrophes.
QStringList letterWords(const QString &text);

// Every character a number or one of ". , - space /" (true for the empty text).
bool isNumericPunctuation(QStringView text);
// Every character a number (true for the empty text).
bool isAllDigits(QStringView text);
// The lower-cased text contains one of the receipt closing phrases.
bool containsClosingPhrase(const QString &text);
// The text starts with one of the words (compared as they stand).
bool startsWithAny(const QString &text, const QStringList &words);

} // namespace kestova
