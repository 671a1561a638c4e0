#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Character classes and small text operations shared by the engine. A digit is
// a character with the Unicode numeric property, a letter one with the letter
// property; properties are read per code point.
namespace nelka::text {

bool isNumber(char32_t c);
bool isLetter(char32_t c);
bool isUpper(char32_t c);

// User-perceived characters (extended grapheme clusters).
qsizetype characterCount(QStringView text);

qsizetype numberCount(QStringView text);
qsizetype letterCount(QStringView text);

// Lowercased, keeping only letters and numbers ("Sub-Total:" -> "subtotal").
QString comparisonForm(QStringView text);

// Lowercased, keeping only letters.
QString lettersOnlyLower(QStringView text);

// Split at every character that is not a letter, dropping empty pieces.
QStringList letterWords(QStringView text);

// Split at any of `separators` (single UTF-16 units), dropping empty pieces.
// A carriage return followed by a line feed is one character, so that line feed
// never separates.
QStringList splitWords(QStringView text, QStringView separators);

// Split at line feeds keeping empty pieces, with the same carriage-return rule.
QStringList splitLines(QStringView text);

// The whole text as a finite floating-point number in the C grammar (optional
// sign, digits, optional point and exponent, nothing left over); none for
// anything else, including values too large or too small to hold.
std::optional<double> readDouble(QStringView text);

// The whole text as a base-10 integer of ASCII digits; none when it overflows.
std::optional<qint64> readInteger(QStringView text);

// Code points of a text.
std::u32string codePoints(QStringView text);
// Appends one code point as QString::fromUcs4 of it would give it, without
// making a string for it.
void appendCodePoint(QString &out, char32_t c);

} // namespace nelka::text
