#pragma once

#include "kestova/reading/RegexPattern.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The shared patterns of the receipt rules. Each is compiled on first use and
// then shared read-only; callers never compile one of these themselves.
namespace kestova::ReceiptFieldMapper {

// An amount with two decimals, either separator; group 1 the number.
const RegexPattern &moneyValueRegex();
// A line holding one amount and at most a tax flag letter.
const RegexPattern &bareAmountLineRegex();
// A web domain; group 1 the ending.
const RegexPattern &webDomainRegex();
// A greeting followed by the store's name (group 1).
const RegexPattern &welcomeMerchantRegex();
// A line starting with a numeric date.
const RegexPattern &leadingDateRegex();
// A line that is a date and nothing else.
const RegexPattern &dateOnlyLineRegex();
// A code of ASCII letters and digits, not a name.
const RegexPattern &mixedCodeRegex();
// A store or register number such as "Store # 0042".
const RegexPattern &labelHashNumberRegex();
// A phone number of three, three and four digits.
const RegexPattern &phoneShapeRegex();
// City, two-capital state code and ZIP code.
const RegexPattern &cityStateCodeZipRegex();
// City, comma, state name or code and ZIP code.
const RegexPattern &cityCommaStateZipRegex();
// A street address line.
const RegexPattern &streetLineRegex();
// An optional phone label, then the number (group 1).
const RegexPattern &phoneRegex();
// An e-mail address.
const RegexPattern &emailRegex();
// A web address with a scheme or "www.".
const RegexPattern &websiteRegex();
// Letters and spaces, comma, state and ZIP code.
const RegexPattern &contactCityStateZipRegex();
// The shape an identifier below its label must have.
const RegexPattern &idShapeRegex();
// "Paid by" and similar; group 1 the method words.
const RegexPattern &paidByRegex();
// A payment by check.
const RegexPattern &checkPaymentRegex();
// The phrase that opens one tender of a split payment.
const RegexPattern &paidViaRegex();
// Masked card digits; group 1 the last four.
const RegexPattern &maskedCardRegex();
// The word tax.
const RegexPattern &taxWordRegex();
// A German VAT rate; group 1 the rate.
const RegexPattern &germanVATRateRegex();
// An Indian GST rate; group 1 the rate.
const RegexPattern &indianGSTRateRegex();
// Item: description, quantity, unit price.
const RegexPattern &qtyTimesPriceItemRegex();
// Item in five columns: code, description, quantity, unit price, amount.
const RegexPattern &skuColumnsItemRegex();
// Item: description, amount after a currency sign.
const RegexPattern &currencyAmountItemRegex();
// Item: description, amount, optional flag letter.
const RegexPattern &plainAmountItemRegex();
// Item: numeric code, description, amount.
const RegexPattern &skuFirstItemRegex();
// Item: quantity, description, amount.
const RegexPattern &qtyFirstItemRegex();
// A code after a label; group 1 the code.
const RegexPattern &skuLabelRegex();
// Five to thirteen digits only.
const RegexPattern &digitRunRegex();
// Quantity at unit price; "©" is an "@" misread by OCR.
const RegexPattern &qtyAtUnitPriceRegex();
// The start of a promotion line.
const RegexPattern &promotionLineRegex();
// Item code starting with a digit, then a description.
const RegexPattern &codeDescriptionRegex();
// An amount at the end of a line.
const RegexPattern &trailingAmountRegex();

// Words an identifier may never be.
const QSet<QString> &idStopWords();
// Phrases of a receipt's closing lines ("thank you", "return policy"...), in order.
const QStringList &closingPhrases();

} // namespace kestova::ReceiptFieldMapper
