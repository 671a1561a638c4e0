#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The consumption-tax facts of one tax region.
struct CountryTaxProfile {
    // The tax's name as the region's receipts print it ("MwSt.", "VAT").
    QString label;
    // Printed prices include the tax.
    bool isTaxInclusive = false;
    double standardRatePercent = 0;
    QList<double> reducedRatePercents;
    // Finds a merchant's tax identifier in receipt text (ICU syntax).
    std::optional<QString> taxIdPattern;

    friend bool operator==(const CountryTaxProfile &, const CountryTaxProfile &) = default;
};

} // namespace kestova::ReceiptFieldMapper
