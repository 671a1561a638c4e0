#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The merchant the rules found and how sure they are: a greeting line scores
// 5, a plain line near the top about 2, a line above an address 2 more. The
// name is absent whenever the score is below 1.
struct ExtractedMerchant {
    std::optional<QString> name;
    double score = 0;

    friend bool operator==(const ExtractedMerchant &, const ExtractedMerchant &) = default;
};

ExtractedMerchant extractMerchant(const QStringList &lines);

// The name a merchant's line prints: without the company registration number
// in brackets after it ("(734218-X)"), and with a misread legal form repaired.
QString merchantNameOfLine(const QString &line);

// 3 to 30 characters, no skip word, and at least 80 % letters, spaces and apostrophes.
bool looksLikeNameLine(const QString &line);
// A name line without money words.
bool isMerchantNameCandidate(const QString &line);
bool looksLikeAddress(const QString &line);
bool looksLikeAddressOrPhone(const QString &line);
// A capitalised word of the text that a printed web domain confirms, seen at
// least twice.
std::optional<QString> brandNameFromWebDomains(const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
