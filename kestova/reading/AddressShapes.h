#pragma once

#include <QString>

// How the lines of a printed address look in the supported regions. Shared by
// the contact details, which read the address block, and the merchant name,
// which is never an address line.
namespace kestova::ReceiptFieldMapper {

// A line holding a postcode in one of the shapes the supported regions print,
// next to the place name: "86000 KLUANG", "10115 Berlin", "Springfield,
// IL 62704", "London SW1A 1AA", "1012 AB Amsterdam", "00-950 Warszawa",
// "Singapore 018956", "〒100-0005".
bool isPostcodeLine(const QString &line);

// The line names a street, a building or a district ("Jalan", "Str.", "rue").
bool hasStreetWord(const QString &line);

// The line a street address starts with: a house or unit number, "No.", "Lot".
bool isAddressStart(const QString &line);

// A line naming only a country, or a state or province of the supported
// regions ("SELANGOR DARUL EHSAN", "Malaysia", "Jawa Barat"): the last line of
// an address block.
bool isCountryOrStateLine(const QString &line);

// Lines an address block never holds: labelled values ("TEL: 03-1234",
// "GST ID: 0012"; a colon recognition left at the end of a line or read
// after a house number, "NO.5: JALAN ...", is no label),
// phone and web lines, company names with their legal form, registration
// numbers that are mostly digits.
bool isOutsideAddress(const QString &line);

// One line of an address block: a postcode line, a street line, or a district
// line running on into the next (ending with a comma).
bool looksLikeAddressLine(const QString &line);

// A street and its house number in any region's order ("Lindenstr. 14",
// "12 rue de la Paix", "ul. Długa 5", "Atatürk Cad. No: 15"), or an address
// written without blanks ("東京都渋谷区道玄坂1-2-3"): whatever else the line
// holds, it is an address, never a name.
bool isStreetAndNumberLine(const QString &line);

} // namespace kestova::ReceiptFieldMapper
