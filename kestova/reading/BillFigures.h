#pragma once

#include "kestova/reading/items/ItemColumns.h"

#include <QString>
#include <QStringList>

#include <optional>

// The figures a bill prints besides its items, subtotal, tax and total: the
// service charge it adds, the rounding it takes off or adds, the tax rate it
// names, whether its prices include the tax, and whether its total is money
// given back. Read with the receipt vocabulary in every language it holds.
namespace kestova::ReceiptFieldMapper {

struct BillFigures {
    // A charge added to the bill before tax: "SERVICE CHARGE 10%   3.40",
    // "SVC CHG 10%" over "3.40" (recognition gives one line per box),
    // "Caj perkhidmatan 10%", "Servizio", "Bedienung 10%", or a bare "CHG"
    // between the subtotal and the total.
    std::optional<double> serviceCharge;
    // The rounding of the amount due, with its sign: "ROUNDING ADJ -0.02".
    std::optional<double> rounding;
    // The rate the tax lines print: their one rate, or the sum of the parts
    // of a split tax ("CGST 2.5%" and "SGST 2.5%": 5). None when the lines
    // name several rates of one tax (goods of two rates) or none at all. A
    // rate printed with its point lost ("SST @8 00%") is the rate it was.
    std::optional<double> printedRate;
    // The receipt says its prices include the tax: a tax line "GST
    // INCLUDED", "inkl. MwSt", "IVA inclusa", "di cui IVA", "termasuk
    // SST", "内消費税", or the fiscal "PTU" lines, whose amount (if it
    // prints one) is a tax's share of the total. A total that includes the
    // tax ("TOTAL INCL. VAT") says nothing of the prices, nor does a total
    // of one class of goods whose first word recognition lost ("... 8%
    // GOODS (INCL. VAT) 21.60" on a bill of 40.00).
    bool taxIncluded = false;
    // Money the bill takes off, line by line: "Rabatt 10%   -1,15",
    // "MEMBER DISCOUNT   2.00" (which of them is the bill's, below its
    // subtotal, the caller says).
    struct Discount {
        qsizetype line = 0;
        double amount = 0;
    };
    QList<Discount> discounts;
};
// `total` is the receipt's total as read, if any.
BillFigures billFigures(const QStringList &lines, const NumberStyle &style, std::optional<double> total);

// The amount at `lineIndex` is printed as money given back: a minus before
// or after it, brackets around it ("-12.50", "12.50-", "(12.50)"), or a
// refund's label ("TOTAL REFUND").
bool printedAsRefund(const QString &line);

} // namespace kestova::ReceiptFieldMapper
