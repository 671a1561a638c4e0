#pragma once

#include <QString>

namespace kestova::ReceiptFieldMapper {

// What the numbers a receipt prints look like, so that one kind is not taken
// for another: a shop's registration or tax number, a date or an item code is
// neither its phone number nor the document's own number.

// A company or business registration number as registered shops print it
// beside their name: digits, a hyphen or blank and one check letter, maybe
// after the letters of its register, in brackets or closing a sentence
// ("654321-K", "(654321 K)", "000654321-K", "JM0654321-T", "(654321-K).").
bool isCompanyRegistrationNumber(const QString &text);

// A date written in digits: day and month in either order and a year of two
// or four digits, or the year first, split by one kind of separator ("/", "-"
// or "."), with blanks allowed around it ("20- 11- 2019").
bool isNumericDate(const QString &text);

// Whether a label names a tax or company registration number ("GST Reg No",
// "VAT", "Co. Reg.", "Company No", "ABN", "TIN").
bool namesTaxOrRegistrationNumber(const QString &label);

// Whether a label names the number of a document or a record ("BILL NO",
// "Invoice", "Order ID", "Member No") rather than a phone ("Tel No").
bool namesDocumentNumber(const QString &label);

// A tax identifier in the shape the tax profile of one of the regions gives
// it ("ABN 51 824 753 556", "123-45-67890").
bool isRegionalTaxIdentifier(const QString &text);

// A phone number, maybe after its label ("Tel: 03-7788 9900"): 7 to 15 digits,
// grouped (blanks, hyphens, dots or brackets between groups, or a "+" in
// front), starting with a digit, "+" or "(" and ending with a digit; or two
// such numbers split by a slash. Not a date, not a run of twelve digits or
// more (an item code, a tax number), neither labelled nor shaped as a tax or
// registration number, and not under the label of a document's number.
bool looksLikePhoneNumber(const QString &text);

// An invoice or receipt number: it holds a digit and is neither a date nor a
// company registration number.
bool looksLikeDocumentNumber(const QString &text);

} // namespace kestova::ReceiptFieldMapper
