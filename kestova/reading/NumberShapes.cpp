#include "kestova/reading/NumberShapes.h"

#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/TextNormalizers.h"

#include <QList>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// The runs of digits in a row, in order.
QList<qsizetype> digitRuns(QStringView text)
{
    QList<qsizetype> runs;
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c.isDigit()) {
            ++run;
        } else if (run > 0) {
            runs.append(run);
            run = 0;
        }
    }
    if (run > 0)
        runs.append(run);
    return runs;
}

bool validDayAndMonth(int day, int month)
{
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

} // namespace

bool isCompanyRegistrationNumber(const QString &text)
{
    // Digits and a check letter, maybe after the two letters of the register
    // the number is kept in and seven digits ("JM0654321-T"), or the
    // partnership register's letters on both sides ("LLP0012345-LGN"); in
    // brackets or not, and maybe closing a sentence with a point.
    static const RegexPattern shape(uR"re(^\(?\s*(?:[A-Z]{2}\d{7}|\d{1,12})\s?[-\s]\s?\p{L}\s*\)?\.?$)re"
                                    uR"re(|^\(?\s*LLP\d{7}\s?-\s?L[A-Z]{2}\s*\)?\.?$)re"_s);
    return shape.matches(trimmedSpaces(text));
}

bool isNumericDate(const QString &text)
{
    static const RegexPattern dayFirst(uR"re(^(\d{1,2})\s*([-/.])\s*(\d{1,2})\s*\2\s*(?:\d{4}|\d{2})$)re"_s);
    static const RegexPattern yearFirst(uR"re(^\d{4}\s*([-/.])\s*(\d{1,2})\s*\1\s*(\d{1,2})$)re"_s);
    const QString value = trimmedSpaces(text);
    if (const auto m = dayFirst.firstMatch(value)) {
        const int a = m->captured(1).toInt();
        const int b = m->captured(3).toInt();
        return validDayAndMonth(a, b) || validDayAndMonth(b, a);
    }
    if (const auto m = yearFirst.firstMatch(value))
        return validDayAndMonth(m->captured(3).toInt(), m->captured(2).toInt());
    return false;
}

namespace {

// The words as one group of a pattern, each taken literally.
QString numberLabelGroup(const QStringList &words)
{
    return u"(?:"_s + wordAlternation(words) + u')';
}

} // namespace

bool namesTaxOrRegistrationNumber(const QString &label)
{
    // The tax words of the regions name a tax number on their own ("GST ID",
    // "VAT:", "ABN"); "tax", "reg" and "company" only with a number word, as
    // "TAX INVOICE" and a till's "REG 01" name none.
    static const RegexPattern names(uR"(\b)"_s + numberLabelGroup(taxRegistrationWords()) + uR"(\b|\b)"_s +
                                        numberLabelGroup(registrationHeads()) +
                                        uR"(\b\.?\s*(?:reg\b\.?\s*)?(?:)"_s +
                                        numberLabelGroup(numberWords()) + uR"(\b|#))"_s,
                                    RegexPattern::Case::Insensitive);
    return names.matches(label);
}

bool namesDocumentNumber(const QString &label)
{
    // The words of a phone's label; with one of them a number word ("Tel No",
    // "No. Tel", "Contact No") still names a phone.
    static const RegexPattern phoneWords(uR"(\b)"_s + numberLabelGroup(phoneLabels()) + uR"(\b)"_s,
                                         RegexPattern::Case::Insensitive);
    // A word naming a document or a record whose number it is, or a number
    // word ("BILL NO", "Invoice", "Order ID", "Member No", "Ref", "#").
    static const RegexPattern documentLabel(uR"(\b)"_s + numberLabelGroup(documentWords()) +
                                                uR"(\b|#|\x{2116})"_s,
                                            RegexPattern::Case::Insensitive);
    return documentLabel.matches(label) && !phoneWords.matches(label);
}

bool isRegionalTaxIdentifier(const QString &text)
{
    static const std::vector<RegexPattern> patterns = [] {
        std::vector<RegexPattern> out;
        for (const CountryTaxProfile &profile : taxProfiles()) {
            if (profile.taxIdPattern)
                out.emplace_back(*profile.taxIdPattern, RegexPattern::Case::Sensitive);
        }
        return out;
    }();
    return std::any_of(patterns.cbegin(), patterns.cend(),
                       [&](const RegexPattern &p) { return p.matches(text); });
}

namespace {

// One phone number without its label: grouped digits, 7 to 15 of them.
bool isGroupedPhoneNumber(const QString &number)
{
    static const RegexPattern shape(uR"re(^\(?\+?\(?\d[\d\s().\/\-]*\d$)re"_s);
    if (!shape.matches(number))
        return false;
    const qsizetype digits = digitCount(number);
    if (digits < 7 || digits > 15 || isNumericDate(number))
        return false;
    // A phone number is printed in groups (or after a "+"); one long run of
    // digits is a code, a tax or a card number, and several lone digits are
    // a row of figures ("1 8.90 8.90"). A country's code after the "+" and a
    // trunk zero in brackets ("+33 (0)1 23 45 67 89") are groups of their
    // own, not lone digits.
    const bool international = number.contains(u'+');
    const bool grouped = international || number.size() > digits;
    static const RegexPattern countryCode(uR"re(^\(?\+\d{1,3}\)?)re"_s);
    static const RegexPattern trunkZero(uR"re(\(0\))re"_s);
    QString groups = number;
    if (const auto code = countryCode.firstMatch(groups))
        groups.remove(0, code->end());
    groups = trunkZero.replaced(groups, u" "_s);
    const QList<qsizetype> runs = digitRuns(groups);
    return grouped && !runs.isEmpty() && *std::max_element(runs.cbegin(), runs.cend()) < 12 &&
           std::count(runs.cbegin(), runs.cend(), 1) <= 1;
}

} // namespace

bool looksLikePhoneNumber(const QString &text)
{
    const QString value = trimmedSpaces(text);
    if (isRegionalTaxIdentifier(value))
        return false;
    // The label before the number, if any ("Tel: ", "HP ", "Fax."), and the number.
    static const RegexPattern labelled(uR"re(^([^\d+(]*?)\s*([+(]*\d.*)$)re"_s);
    const auto parts = labelled.firstMatch(value);
    if (!parts || namesTaxOrRegistrationNumber(parts->captured(1)) || namesDocumentNumber(parts->captured(1)))
        return false;
    const QString number = parts->captured(2);
    if (isGroupedPhoneNumber(number))
        return true;
    // Two numbers of the shop side by side ("03-2233 4455 / 03-2233 4466").
    const QStringList both = number.split(u'/');
    return both.size() == 2 && isGroupedPhoneNumber(trimmedSpaces(both[0])) &&
           isGroupedPhoneNumber(trimmedSpaces(both[1]));
}

bool looksLikeDocumentNumber(const QString &text)
{
    const QString value = trimmedSpaces(text);
    return digitCount(value) > 0 && !isNumericDate(value) && !isCompanyRegistrationNumber(value);
}

} // namespace kestova::ReceiptFieldMapper
