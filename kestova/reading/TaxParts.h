#pragma once

#include "kestova/model/TaxLine.h"
#include "kestova/reading/items/ItemColumns.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// City, state and federal tax printed on their own lines, and the receipt's tax label.
struct TaxParts {
    // The sum of the parts when above 0, else the tax passed in.
    std::optional<double> tax;
    std::optional<QString> label;
    std::optional<double> city;
    std::optional<double> state;
    std::optional<double> federal;

    friend bool operator==(const TaxParts &, const TaxParts &) = default;
};

// Total, subtotal and tax made to agree with each other.
struct ReconciledTotals {
    std::optional<double> total;
    std::optional<double> subtotal;
    std::optional<double> tax;
    // The tax was replaced or dropped because it disagreed with the others.
    bool adjusted = false;

    friend bool operator==(const ReconciledTotals &, const ReconciledTotals &) = default;
};

// x rounded to cents, halves away from zero.
double roundedToCents(double x);

// The label shown for a matched tax term ("gst" -> "GST", "state sales tax" ->
// "State Sales Tax").
QString displayTaxLabel(const QString &term);

TaxParts taxParts(const QStringList &lines, std::optional<double> tax);
// The same with the receipt's number style already read (numberStyleOf).
TaxParts taxParts(const QStringList &lines, std::optional<double> tax, const NumberStyle &style);

// German VAT lines ("MwSt 19 % 3,80"), one per rate, highest rate first.
QList<TaxLine> germanVATLines(const QStringList &lines);
// Indian GST lines ("CGST 9% 45.00"), in line order.
QList<TaxLine> indianGSTLines(const QStringList &lines);

ReconciledTotals reconcile(std::optional<double> total, std::optional<double> subtotal,
                           std::optional<double> tax);

// The merchant's tax identifier, found with the region's identifier pattern.
std::optional<QString> merchantTaxId(const QStringList &lines, const QString &region);

} // namespace kestova::ReceiptFieldMapper
